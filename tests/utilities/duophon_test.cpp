// duophon: one fixed sequence, left, centre, right, then silence and the end;
// no key has any effect.
#include <gtest/gtest.h>

#include "tests/support/sim_run.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

class Duophon : public ::testing::Test {
 protected:
  // The words last 300, 400 and 500 ms; the bell `bell_ms`. 48000 Hz: ends fall on whole ms.
  void MakeSounds(int bell_ms) {
    folder_.AddTone("bell.wav", ToneSpec{.ms = bell_ms, .rate = 48000});
    folder_.AddTone("left.wav", ToneSpec{.ms = 300, .rate = 48000});
    folder_.AddTone("midpoint.wav", ToneSpec{.ms = 400, .rate = 48000});
    folder_.AddTone("right.wav", ToneSpec{.ms = 500, .rate = 48000});
  }

  SimRun Run(const std::string& keys = "") const {
    return RunSim(SimSetup{.program = "duophon", .folder = folder_.path(), .keys = keys, .agents = {}});
  }

  SoundFolder folder_;
};

// Each word starts 150 ms after its bell (the first tick past start + 150), the
// centre word has no bell and no pan, and the end comes 600 ms after the right word.
const char* const kSequence =
    "0 GTone load bell.wav\n"
    "0 GTone pan -2000\n"
    "0 GTone play once\n"
    "151 GWord load left.wav\n"
    "151 GWord pan -2000\n"
    "151 GWord play once\n"
    "451 GWord load midpoint.wav\n"
    "451 GWord play once\n"
    "851 GTone load bell.wav\n"
    "851 GTone pan 2000\n"
    "851 GTone play once\n"
    "1002 GWord load right.wav\n"
    "1002 GWord pan 2000\n"
    "1002 GWord play once\n"
    "2103 end\n";

TEST_F(Duophon, PlaysLeftCentreAndRightThenEnds) {
  // A bell still sounding when the second one is loaded (replaced), and one
  // shorter than the 150 ms busy wait: the timing does not depend on it.
  for (int bell_ms : {1000, 100}) {
    MakeSounds(bell_ms);
    const SimRun run = Run();
    EXPECT_EQ(run.result.exit_status, 0) << "bell " << bell_ms;
    EXPECT_EQ(run.Text(), kSequence) << "bell " << bell_ms;
  }
}

TEST_F(Duophon, KeysChangeNothing) {
  MakeSounds(1000);
  std::string keys;
  const char* names[] = {"esc", "enter", "ctrl+x", "up"};
  for (int t = 0; t < 2500; t += 10) keys += std::to_string(t) + " " + names[(t / 10) % 4] + "\n";
  const SimRun run = Run(keys);
  EXPECT_EQ(run.result.exit_status, 0);
  // No key is even delivered: the script never pumps.
  EXPECT_EQ(run.Text(), kSequence);
}

TEST_F(Duophon, AMissingSoundStopsItWithStatus1) {
  folder_.AddTone("bell.wav", ToneSpec{.ms = 200, .rate = 48000});
  folder_.AddTone("left.wav", ToneSpec{.ms = 200, .rate = 48000});
  const SimRun run = Run();
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.result.failure, "cannot load sound file " + folder_.PathOf("midpoint.wav") + ": file not found");
}

}  // namespace
}  // namespace ringcall::testing
