/*
 * Starts vennor on the real host, passing the command line on unchanged.
 */
#include "career/career_game.h"
#include "runtime/hosts/real/run_on_real_host.h"

int main(int argc, char** argv) {
  return ringcall::RunOnRealHost({"vennor", ringcall::career::MakeVennor, ringcall::career::VennorSounds}, argc, argv);
}
