/*
 * Runs draxil on the real host and exits with the status that run returns.
 */
#include "trainer/draxil.h"
#include "runtime/hosts/real/run_on_real_host.h"

int main(int argc, char** argv) {
  return ringcall::RunOnRealHost({"draxil", ringcall::trainer::MakeDraxil, ringcall::trainer::DraxilSounds}, argc,
                                 argv);
}
