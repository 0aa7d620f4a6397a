#include "trainer/placeholder.h"
#include "runtime/sdl_host.h"

int main() { return ringcall::RunOnRealHost("draxil", ringcall::trainer::MakeDraxil); }
