// The simulator as a command: exit statuses, repeatable traces, and the
// one-line failure report, for the two utilities.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"
#include "utilities/sound_browser.h"
#include "utilities/speaker_test.h"

namespace ringcall::testing {
namespace {

// Simulate keeps the whole child result in last_, and Stdout and Stderr read from it, so they
// describe the latest run only and must be checked before the next call.
class SimulateTool : public ::testing::Test {
 protected:
  SimulateTool() {
    for (const std::string& name : utilities::SoundBrowserSounds()) sounds_.AddTone(name, ToneSpec{.ms = 150});
    for (const std::string& name : utilities::SpeakerTestSounds()) sounds_.AddTone(name, ToneSpec{.ms = 250});
  }

  // Runs `simulate ARGS` (words split at spaces) with the sound folder; returns its exit status.
  int Simulate(const std::string& args) {
    ChildRun run;
    run.argv.push_back(RINGCALL_SIMULATE);
    // Words are split at whitespace with no quoting, so neither an argument nor the folder's path
    // may contain a space.
    std::istringstream words(args + " --folder " + sounds_.path());
    for (std::string word; words >> word;) run.argv.push_back(word);
    run.output_folder = out_.path();
    last_ = RunChild(run);
    // A child that did not exit by itself gives -1, which matches none of the statuses expected
    // below.
    return last_.exited ? last_.status : -1;
  }
  std::string Stdout() const { return last_.out; }
  std::string Stderr() const { return last_.err; }

  SoundFolder sounds_;
  SoundFolder out_;  // a scratch folder for outputs
  ChildResult last_;
};

TEST_F(SimulateTool, TheSameSeedAndKeysGiveByteIdenticalTraces) {
  // The temporary stream closes at the end of this statement, so the keys are on disk before the
  // child starts.
  std::ofstream(out_.PathOf("keys")) << "300 down\n+40 down\n+500 enter\nonce on load fx13.wav +20 up\n"
                                        "on load step.wav +10 up\n1500 shift+down\n";
  const std::string args = "korlusounds --keys " + out_.PathOf("keys") + " --seed 42 --max-ms 4000 --trace ";
  // Status 3 means the run was stopped by --max-ms, here at 4000.
  EXPECT_EQ(Simulate(args + out_.PathOf("first")), 3);
  EXPECT_EQ(Simulate(args + out_.PathOf("second")), 3);
  const std::string first = ReadAll(out_.PathOf("first"));
  // Without this, two empty or nearly empty traces would pass as identical.
  EXPECT_GT(Lines(first).size(), 20u);
  EXPECT_EQ(first, ReadAll(out_.PathOf("second")));
}

TEST_F(SimulateTool, ExitStatusTellsHowTheRunEnded) {
  EXPECT_EQ(Simulate("duophon --trace -"), 0);
  EXPECT_TRUE(Stdout().ends_with(" end\n")) << Stdout();
  EXPECT_EQ(Stderr(), "");

  EXPECT_EQ(Simulate("korlusounds --max-ms 5000 --trace -"), 3);
  EXPECT_EQ(Lines(Stdout()).back(), "5000 timeout");

  EXPECT_EQ(Simulate("nosuchprogram"), 2);
}

TEST_F(SimulateTool, AFailureIsReportedOnOneLineWithTheFullPath) {
  std::remove(sounds_.PathOf("midpoint.wav").c_str());
  EXPECT_EQ(Simulate("duophon"), 1);
  // Comparing the whole list of lines makes a second line on stderr fail too.
  EXPECT_EQ(Lines(Stderr()),
            std::vector<std::string>{"cannot load sound file " + sounds_.PathOf("midpoint.wav") + ": file not found"});
}

}  // namespace
}  // namespace ringcall::testing
