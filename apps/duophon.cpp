#include "utilities/speaker_test.h"
#include "runtime/sdl_host.h"

int main() { return ringcall::RunOnRealHost("duophon", ringcall::utilities::MakeSpeakerTest); }
