#include "career/career_game.h"
#include "runtime/sdl_host.h"

int main() { return ringcall::RunOnRealHost("vennor", ringcall::career::MakeVennor); }
