#include "runtime/sdl_host.h"
#include "trainer/draxil.h"

int main() { return ringcall::RunOnRealHost("draxil", ringcall::trainer::MakeDraxil); }
