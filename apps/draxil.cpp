#include "runtime/sdl_host.h"
#include "trainer/draxil.h"

int main(int argc, char** argv) {
  return ringcall::RunOnRealHost({"draxil", ringcall::trainer::MakeDraxil, ringcall::trainer::DraxilSounds}, argc, argv);
}
