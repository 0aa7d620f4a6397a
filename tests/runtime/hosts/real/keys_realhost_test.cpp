// Keys on the real host: korlusounds on a virtual display, its window found and
// typed into with xdotool as a player's keyboard would, through the X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"
#include "utilities/sound_browser.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBuiltBrowser = RINGCALL_KORLUSOUNDS_PATH;
constexpr const char* kXvfbRun = RINGCALL_XVFB_RUN;
constexpr const char* kXdotool = RINGCALL_XDOTOOL;

// Starts the program, waits for its window, reports the window, the focus and
// the window's size, then presses Up (to the last entry) and Enter (leave).
constexpr const char* kSession = R"sh(
"$1" &
program=$!
window=$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
echo "window=$window"
echo "focus=$(xdotool getwindowfocus)"
xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)='
sleep 0.3
xdotool key Up
sleep 0.5
xdotool key Return
wait "$program"
echo "status=$?"
)sh";

TEST(KeysOnRealHost, FocusedMaximisedWindowTakesUpAndEnter) {
  if (std::string(kXvfbRun).empty() || std::string(kXdotool).empty()) {
    GTEST_SKIP() << "needs xvfb-run and xdotool (Debian packages xvfb, xdotool)";
  }
  SoundFolder folder;
  folder.AddTones(utilities::SoundBrowserSounds(), {.ms = 300});
  folder.AddTone("fx00.wav", {.ms = 3000});  // the opening announcement, long enough to be cut short
  const std::string program = folder.PathOf("korlusounds");
  fs::copy_file(kBuiltBrowser, program);

  ChildRun run;
  run.argv = {kXvfbRun, "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", kSession, "session", program};
  run.set_env = {"SDL_AUDIODRIVER=dummy"};
  run.unset_env = {"SDL_VIDEODRIVER"};
  run.output_folder = folder.path();
  const ChildResult result = RunChild(run);

  ASSERT_FALSE(result.timed_out) << "the keys did not end korlusounds\n" << result.out << result.err;
  EXPECT_EQ(Value(result.out, "status"), "0") << result.out << result.err;
  EXPECT_NE(Value(result.out, "window"), "") << result.out;
  EXPECT_EQ(Value(result.out, "focus"), Value(result.out, "window")) << "the window does not hold the keyboard focus";
  EXPECT_EQ(Value(result.out, "WIDTH"), "1024") << result.out;
  EXPECT_EQ(Value(result.out, "HEIGHT"), "768") << result.out;
}

}  // namespace
}  // namespace ringcall::testing
