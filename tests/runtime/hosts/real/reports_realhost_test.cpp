// Failures a blind player must hear: the report reaches the speech service
// word for word, its box takes the focus and closes on a key or a signal, and
// nothing of the program (window, helper process) is left behind. On a
// virtual display without a window manager, with fake speech services.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/runtime/hosts/real/fake_speech.h"
#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"
#include "utilities/speaker_test.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBuiltDuophon = RINGCALL_DUOPHON_PATH;
constexpr const char* kXvfbRun = RINGCALL_XVFB_RUN;
constexpr const char* kXdotool = RINGCALL_XDOTOOL;

// Starts the program ($1), waits (bounded) for its report box, captioned $2,
// reports the box and the focus, then closes it by $3 ("key": Escape; "term":
// SIGTERM to the program). Afterwards: the status, the windows captioned
// "Form1" still on screen, and whether the espeak-ng helper ($4) still runs.
constexpr const char* kReportSession = R"sh(
"$1" &
program=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name "^$2\$" | head -n 1)
echo "box=$box"
sleep 0.3
echo "focus=$(xdotool getwindowfocus)"
if [ "$3" = key ]; then xdotool key Escape; else kill -TERM "$program"; fi
wait "$program"
echo "status=$?"
echo "form1=$(xdotool search --name '^Form1$' | wc -l)"
if [ -s "$4" ]; then
  if kill -0 "$(cat "$4")" 2>/dev/null; then echo helper=running; else echo helper=gone; fi
fi
)sh";

// duophon in a folder of its own, with its sounds except `left_out`.
class Duophon {
 public:
  explicit Duophon(const std::vector<std::string>& left_out = {}) {
    for (const std::string& name : utilities::SpeakerTestSounds()) {
      if (std::find(left_out.begin(), left_out.end(), name) == left_out.end()) folder_.AddTone(name, {.ms = 300});
    }
    fs::copy_file(kBuiltDuophon, program());
  }
  std::string program() const { return folder_.PathOf("duophon"); }
  const SoundFolder& folder() const { return folder_; }

 private:
  SoundFolder folder_;
};

struct ReportCase {
  const char* what;
  std::vector<std::string> left_out;
  std::vector<std::string> env;
  bool dispatcher_answers;
  const char* close_by;  // "key" or "term"
  const char* service;   // the service that must have heard the report
  std::string cause;     // words the report must hold
};

TEST(ReportsOnRealHost, SpokenWordForWordAndTheBoxNeverHolds) {
  if (std::string(kXvfbRun).empty() || std::string(kXdotool).empty()) GTEST_SKIP() << "needs xvfb-run and xdotool";
  const ReportCase cases[] = {
      // clang-format off
      {"two missing sounds, through speech-dispatcher, closed by Escape", {"left.wav", "right.wav"},
       {"SDL_AUDIODRIVER=dummy"}, true, "key", "speech-dispatcher", "cannot load 2 sound files"},
      {"no sound device, through espeak-ng, ended by SIGTERM", {}, {"SDL_AUDIODRIVER=no-such-driver"}, false, "term",
       "espeak-ng", "no sound device"},
      // clang-format on
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    Duophon duophon(c.left_out);
    // espeak-ng goes on "speaking" for a minute: the program must not leave it behind.
    FakeSpeech speech(c.dispatcher_answers, 60);
    ChildRun run;
    // clang-format off
    run.argv = {kXvfbRun, "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", kReportSession, "session",
                duophon.program(), "duophon", c.close_by, speech.EspeakPidFile()};
    // clang-format on
    run.set_env = speech.Env();
    run.set_env.insert(run.set_env.end(), c.env.begin(), c.env.end());
    run.unset_env = {"SDL_VIDEODRIVER"};
    run.limit = std::chrono::seconds(60);
    run.output_folder = duophon.folder().path();
    const ChildResult result = RunChild(run);
    ASSERT_FALSE(result.timed_out) << result.out << result.err;

    EXPECT_NE(Value(result.out, "box"), "") << "no report box appeared\n" << result.out << result.err;
    EXPECT_EQ(Value(result.out, "focus"), Value(result.out, "box")) << "the box does not hold the keyboard focus";
    EXPECT_EQ(Value(result.out, "status"), "1") << result.out << result.err;
    EXPECT_EQ(Value(result.out, "form1"), "0") << "a window of the ended program is still on screen";
    if (!c.dispatcher_answers) {
      EXPECT_EQ(Value(result.out, "helper"), "gone") << "the speaking helper outlived the program";
    }

    // The printed report is one line; the spoken one holds it word for word.
    const std::string prefix = "duophon: ";
    const std::size_t at = result.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << result.err;
    const std::string line = result.err.substr(at + prefix.size(), result.err.find('\n', at) - at - prefix.size());
    EXPECT_NE(line.find(c.cause), std::string::npos) << line;
    for (const std::string& name : c.left_out)
      EXPECT_NE(line.find(duophon.folder().PathOf(name)), std::string::npos) << line;
    const std::vector<std::string> heard = speech.Heard();
    ASSERT_EQ(heard.size(), 1u) << result.err;
    EXPECT_EQ(heard[0], std::string(c.service) + ": duophon has stopped. " + line);
  }
}

TEST(ReportsOnRealHost, NoDisplayAtAllIsSaidAndPrintedInOneLine) {
  Duophon duophon;
  FakeSpeech speech(false);
  ChildRun run;
  run.argv = {duophon.program()};
  run.set_env = speech.Env();
  run.set_env.push_back("SDL_AUDIODRIVER=dummy");
  // A session folder with no display server in it, as on a text console.
  run.set_env.push_back("XDG_RUNTIME_DIR=" + duophon.folder().path());
  run.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  run.limit = std::chrono::seconds(30);
  run.output_folder = duophon.folder().path();
  const ChildResult result = RunChild(run);
  ASSERT_FALSE(result.timed_out) << "waited for a box that cannot be shown\n" << result.err;
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_NE(result.status, 0);
  ASSERT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_NE(result.err.find("duophon: no display"), std::string::npos) << result.err;
  const std::vector<std::string> heard = speech.Heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ("espeak-ng: duophon has stopped. " + result.err.substr(9, result.err.size() - 10), heard[0]);
}

}  // namespace
}  // namespace ringcall::testing
