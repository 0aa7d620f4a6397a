// duophon on the real host, started as a player would start it: from its own
// folder, next to its sound files. A virtual display (xvfb-run) holds the
// window and SDL's disk audio driver records what the device plays, so these
// tests need neither a desktop nor a sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/player/player_keys.h"
#include "tests/runtime/hosts/real/fake_speech.h"
#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBuiltDuophon = RINGCALL_DUOPHON_PATH;
constexpr const char* kXvfbRun = RINGCALL_XVFB_RUN;
constexpr const char* kXdotool = RINGCALL_XDOTOOL;
constexpr int kDeviceRate = 48000;  // the disk driver plays at the rate asked for

// A program folder holding a copy of the built duophon and, unless left out, its sounds.
class DuophonFolder {
 public:
  explicit DuophonFolder(const std::vector<std::string>& left_out = {}, int word_ms = 400, int left_ms = 0) {
    fs::copy_file(kBuiltDuophon, program(), fs::copy_options::overwrite_existing);
    const auto add = [&](const std::string& name, const ToneSpec& tone) {
      for (const std::string& skip : left_out) {
        if (skip == name) return;
      }
      folder_.AddTone(name, tone);
    };
    add("bell.wav", {.ms = 300, .hz = 1000});
    add("left.wav", {.ms = left_ms > 0 ? left_ms : word_ms, .hz = 300});
    add("midpoint.wav", {.ms = word_ms, .hz = 500});
    add("right.wav", {.ms = word_ms, .hz = 700});
    // The player's keys' sounds, which the start-up check asks for too.
    for (const std::string& name : PlayerKeySounds("duophon")) add(name, {.ms = 100});
  }

  std::string program() const { return folder_.PathOf("duophon"); }
  const SoundFolder& folder() const { return folder_; }
  SoundFolder& folder() { return folder_; }

 private:
  SoundFolder folder_;
};

// The recording's 10 ms windows marked by where they are loud (SideMarks).
std::string Sides(const std::vector<float>& stereo) { return SideMarks(stereo, 0.05); }

// The loud stretches in order, each named once, leaving out stretches shorter than 50 ms.
std::string Stretches(const std::string& marks) {
  std::string order;
  for (std::size_t i = 0; i < marks.size();) {
    std::size_t j = i;
    while (j < marks.size() && marks[j] == marks[i]) ++j;
    const char m = marks[i];
    if ((m == 'L' || m == 'C' || m == 'R') && j - i >= 5 && (order.empty() || order.back() != m)) order += m;
    i = j;
  }
  return order;
}

TEST(DuophonOnRealHost, PlaysLeftCentreRightAndEndsByItself) {
  if (std::string(kXvfbRun).empty()) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  DuophonFolder duophon;
  const std::string recording = duophon.folder().PathOf("played.raw");
  ChildRun run;
  run.argv = {kXvfbRun, "-a", "-s", "-screen 0 1024x768x24", duophon.program()};
  run.set_env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording};
  run.unset_env = {"SDL_VIDEODRIVER"};
  run.output_folder = duophon.folder().path();
  const ChildResult result = RunChild(run);

  ASSERT_TRUE(result.started);
  ASSERT_FALSE(result.timed_out) << "duophon did not end by itself\n" << result.err;
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
  EXPECT_EQ(result.status, 0) << result.err;

  const std::vector<float> played = ReadRecording(recording);
  const std::size_t frames = played.size() / 2;  // the recording is interleaved stereo
  const double seconds = static_cast<double>(frames) / kDeviceRate;
  // 150 ms + three 400 ms words + 150 ms + 600 ms of silence, plus start-up.
  EXPECT_GT(seconds, 1.6);
  EXPECT_LT(seconds, 30.0);

  const std::string marks = Sides(played);
  EXPECT_EQ(Stretches(marks), "LCR") << marks;
  const std::size_t first = marks.find_first_not_of(".");
  const std::size_t last = marks.find_last_not_of(".");
  ASSERT_NE(first, std::string::npos) << "nothing was heard";
  EXPECT_EQ(marks[first], 'L') << marks;
  EXPECT_EQ(marks[last], 'R') << marks;
  // The closing silence: about 600 ms between the right word's end and the program's end.
  EXPECT_GE(marks.size() - 1 - last, 30u) << marks;
}

// While another window holds the focus the program is silent, and it is
// heard again when its window has the focus back; its script runs on meanwhile.
constexpr const char* kFocusAwayAndBack = R"sh(
"$1" &
program=$!
window=$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
root=$(xdotool search --maxdepth 0 --name '' | head -n 1)
sleep 1
xdotool windowfocus --sync "$root"
sleep 1.5
xdotool windowfocus --sync "$window"
wait "$program"
echo "status=$?"
)sh";

TEST(DuophonOnRealHost, SilentWhileAnotherWindowHasTheFocus) {
  if (std::string(kXvfbRun).empty() || std::string(kXdotool).empty()) GTEST_SKIP() << "needs xvfb-run and xdotool";
  // A long left word: the focus leaves and returns while it plays.
  DuophonFolder duophon({}, 500, 5000);
  const std::string recording = duophon.folder().PathOf("played.raw");
  ChildRun run;
  // clang-format off
  run.argv = {kXvfbRun, "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", kFocusAwayAndBack, "session",
              duophon.program()};
  // clang-format on
  run.set_env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording};
  run.unset_env = {"SDL_VIDEODRIVER"};
  run.output_folder = duophon.folder().path();
  const ChildResult result = RunChild(run);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_NE(result.out.find("status=0"), std::string::npos) << result.out << result.err;

  const std::string marks = Sides(ReadRecording(recording));
  const std::size_t first = marks.find('L'), last = marks.rfind('L');
  ASSERT_NE(first, std::string::npos) << marks;
  const std::string left_word = marks.substr(first, last - first + 1);
  // Muted for about 1.5 s in the middle of the left word, and heard again after.
  const std::size_t gap = left_word.find(std::string(100, '.'));
  EXPECT_NE(gap, std::string::npos) << marks;
  // The word went on while muted: it ends about 5 s after it began, not 1.5 s later.
  EXPECT_LT(left_word.size(), 600u) << marks;
  EXPECT_EQ(Stretches(marks), "LCR") << marks;
}

// Runs duophon without any display: SDL's dummy video driver stands in for
// the window, so a report box has nowhere to appear and must not block. The
// spoken reports go to a fake speech service.
ChildResult RunWithoutDisplay(const DuophonFolder& duophon, const std::vector<std::string>& env,
                              std::chrono::milliseconds term_after = std::chrono::milliseconds(-1)) {
  const FakeSpeech speech(false);
  ChildRun run;
  run.argv = {duophon.program()};
  run.set_env = speech.Env();
  run.set_env.insert(run.set_env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  run.set_env.insert(run.set_env.end(), env.begin(), env.end());
  run.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  run.limit = std::chrono::seconds(30);
  run.term_after = term_after;
  run.output_folder = duophon.folder().path();
  return RunChild(run);
}

TEST(DuophonOnRealHost, FailuresStopWithOneLineNamingTheCause) {
  struct Case {
    const char* what;
    std::vector<std::string> left_out;
    std::vector<std::uint8_t> left_bytes;  // written as left.wav when not empty
    std::vector<std::string> env;
    std::string names_file;  // the file the report must name by its full path; empty: none
    std::string cause;
  };
  const std::vector<std::uint8_t> truncated = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A'};
  const Case cases[] = {
      {"missing sound file", {"left.wav"}, {}, {}, "left.wav", "file not found"},
      {"malformed sound file", {"left.wav"}, truncated, {}, "left.wav", "too short"},
      {"no sound device", {}, {}, {"SDL_AUDIODRIVER=no-such-driver"}, "", "no sound device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuophonFolder duophon(c.left_out);
    if (!c.left_bytes.empty()) duophon.folder().AddFile("left.wav", c.left_bytes);
    const ChildResult result = RunWithoutDisplay(duophon, c.env);
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timed_out) << "hung after the failure\n" << result.err;
    ASSERT_TRUE(result.exited) << "crashed with signal " << result.signal << "\n" << result.err;
    EXPECT_NE(result.status, 0);
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(lines[0].rfind("duophon: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
    if (!c.names_file.empty()) {
      EXPECT_NE(lines[0].find(duophon.folder().PathOf(c.names_file)), std::string::npos) << lines[0];
    }
  }
}

TEST(DuophonOnRealHost, AskedToCloseEndsAtOnceWithStatusZero) {
  // Long words, so that the request arrives in the middle of a busy wait.
  DuophonFolder duophon({}, 20'000);
  const ChildResult result = RunWithoutDisplay(duophon, {}, std::chrono::milliseconds(1500));
  ASSERT_FALSE(result.timed_out) << result.err;
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_LT(result.took.count(), 20'000) << "played on instead of ending";
  EXPECT_EQ(result.err, "");
}

// duophon with `args`, on SDL's dummy display and disk audio driver, and fake speech.
ChildResult RunWithArguments(const DuophonFolder& duophon, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
  const FakeSpeech speech(false);
  ChildRun run;
  run.argv = {duophon.program()};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.set_env = speech.Env();
  run.set_env.insert(run.set_env.end(),
                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"});
  run.set_env.insert(run.set_env.end(), env.begin(), env.end());
  run.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  run.limit = std::chrono::seconds(30);
  run.output_folder = duophon.folder().path();
  return RunChild(run);
}

// A chosen period is reported and used; --help prints the usage and ends; a
// mistaken command line is refused in one short line of valid text (the same
// line is spoken and shown), however long the value given and whatever bytes
// it holds, instead of being ignored.
TEST(DuophonOnRealHost, ChosenPeriodHelpAndMistakenCommandLines) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    // After "duophon: " in stderr; for --help, the start of stdout. A refusal
    // is the one line on stderr.
    std::string said;
  };
  const Case cases[] = {
      {"option", {"--period", "1024"}, {}, 0, "sound device period 1024 frames (21.3 ms at 48000 Hz)"},
      {"variable", {}, {"RINGCALL_PERIOD=2048"}, 0, "sound device period 2048 frames (42.7 ms at 48000 Hz)"},
      {"unusable variable", {}, {"RINGCALL_PERIOD=300"}, 1, "RINGCALL_PERIOD \"300\" is not a period"},
      {"help", {"--help"}, {}, 0, "Usage: duophon [--period N]\n"},
      {"unknown option",
       {"--perod", "512"},
       {},
       1,
       "unknown option \"--perod\"; the options are --period N, --version and --help"},
      {"an endless period",
       {"--period", std::string(100'000, '9')},
       {},
       1,
       "--period \"" + std::string(24, '9') + "...\" is not a period"},
      {"a variable of bytes that are not UTF-8",
       {},
       {"RINGCALL_PERIOD=\xff\xfe\xc3"},
       1,
       "RINGCALL_PERIOD \"???\" is not a period"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuophonFolder duophon({}, 50);
    const ChildResult result = RunWithArguments(duophon, c.args, c.env);
    ASSERT_FALSE(result.timed_out) << result.err;
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, c.status) << result.err.substr(0, 400);
    if (c.args == std::vector<std::string>{"--help"}) {
      EXPECT_EQ(result.out.rfind(c.said, 0), 0u) << result.out;
      EXPECT_EQ(result.err, "");
    } else if (c.status == 0) {
      EXPECT_NE(result.err.find("duophon: " + c.said), std::string::npos) << result.err;
    } else {
      const std::vector<std::string> lines = Lines(result.err);
      ASSERT_EQ(lines.size(), 1u) << result.err.substr(0, 400);
      EXPECT_EQ(lines[0].rfind("duophon: " + c.said, 0), 0u) << lines[0].substr(0, 400);
      EXPECT_LT(lines[0].size(), 200u);
    }
  }
}

}  // namespace
}  // namespace ringcall::testing
