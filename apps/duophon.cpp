#include "utilities/speaker_test.h"
#include "runtime/sdl_host.h"

int main(int argc, char** argv) {
  return ringcall::RunOnRealHost({"duophon", ringcall::utilities::MakeSpeakerTest, ringcall::utilities::SpeakerTestSounds}, argc, argv);
}
