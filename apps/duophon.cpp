/*
 * Hands the speaker test to the real host under the name duophon.
 */
#include "runtime/hosts/real/run_on_real_host.h"
#include "utilities/speaker_test.h"

int main(int argc, char** argv) {
  return ringcall::RunOnRealHost(
      {"duophon", ringcall::utilities::MakeSpeakerTest, ringcall::utilities::SpeakerTestSounds}, argc, argv);
}
