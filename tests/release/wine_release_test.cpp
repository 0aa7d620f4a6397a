// The Windows release under Wine, as a player's Windows would run it: the
// unpacked zip's programs on a virtual display, keys typed with xdotool, and
// SDL's disk audio driver recording what they play. Compared with the Linux
// build where both should agree: the same levels, the same save file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/recording.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRelease = RINGCALL_UNPACKED;

// Bounded waiting for a program in the session scripts below: its status, or
// "timeout" (and it is killed) when it has not ended in time.
constexpr const char* kWaitFor = R"sh(
wait_for() {
  n=0
  while kill -0 "$1" 2>/dev/null; do
    if [ "$n" -ge $(($2 * 10)) ]; then kill "$1"; echo "status=timeout"; return; fi
    sleep 0.1; n=$((n + 1))
  done
  wait "$1"
  echo "status=$?"
}
find_window() {
  timeout 120 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}
)sh";

bool HaveWine() {
  return !std::string(RINGCALL_WINE).empty() && !std::string(RINGCALL_CROSS_CXX).empty() &&
         !std::string(RINGCALL_XVFB_RUN).empty() && !std::string(RINGCALL_XDOTOOL).empty();
}
#define SKIP_WITHOUT_WINE()                                                                     \
  if (!HaveWine()) {                                                                            \
    GTEST_SKIP() << "needs Wine (wine64), the mingw-w64 cross compiler, xvfb-run and xdotool; " \
                    "tools/setup-debian.sh installs them";                                      \
  }

// Runs `script` (after the helpers above) with sh on a virtual display; its
// arguments are the Wine loader and then `args`.
ChildResult RunSession(const std::string& script, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& output_folder,
                       std::chrono::milliseconds limit) {
  ChildRun run;
  // clang-format off
  run.argv = {RINGCALL_XVFB_RUN, "-a", "-s", "-screen 0 1024x768x24", "sh", "-c",
              std::string(kWaitFor) + script + "\n\"$(dirname \"$1\")/wineserver\" -k 2>/dev/null\n",
              "session", RINGCALL_WINE};
  // clang-format on
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.set_env = {"WINEPREFIX=" RINGCALL_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  run.set_env.insert(run.set_env.end(), env.begin(), env.end());
  run.unset_env = {"SDL_VIDEODRIVER"};
  run.output_folder = output_folder;
  run.limit = limit;
  return RunChild(run);
}

// A program folder of links to the release's files, less some, so a test
// can take sounds away or put its own in their place.
class ReleaseCopy {
 public:
  // `left_out` names sounds as the programs do ("left.wav"): the release's
  // file of that stem, its Ogg Vorbis file, is left out.
  explicit ReleaseCopy(const std::vector<std::string>& left_out = {}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kRelease)) {
      const std::string name = entry.path().filename().string();
      const std::string as_named = entry.path().extension() == ".ogg" ? entry.path().stem().string() + ".wav" : name;
      if (std::find(left_out.begin(), left_out.end(), as_named) == left_out.end()) {
        fs::create_symlink(entry.path(), folder_.PathOf(name));
      }
    }
  }
  SoundFolder& folder() { return folder_; }
  std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

 private:
  SoundFolder folder_;
};

TEST(WindowsRelease, EveryProgramShowsItsVersion) {
  SKIP_WITHOUT_WINE();
  TempFolder out;
  const ChildResult result = RunSession(R"sh(
for program in korlu vennor draxil korlusounds duophon; do "$1" "$2/$program.exe" --version; done
)sh",
                                        {kRelease}, {}, out.path(), 180s);
  ASSERT_FALSE(result.timed_out) << result.err;
  // Windows ends a line of text with CR LF.
  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): each name is joined to the version on purpose
  const std::vector<std::string> expected = {"korlu " RINGCALL_VERSION, "vennor " RINGCALL_VERSION,
                                             "draxil " RINGCALL_VERSION, "korlusounds " RINGCALL_VERSION,
                                             "duophon " RINGCALL_VERSION};
  EXPECT_EQ(Lines(result.out), expected) << result.err;
}

TEST(WindowsRelease, DuophonPlaysLeftCentreRightAtTheLevelsOfLinux) {
  SKIP_WITHOUT_WINE();
  TempFolder work;
  const auto record = [&](const std::vector<std::string>& command, const std::string& name) {
    const std::string recording = work.PathOf(name);
    ChildResult result;
    const std::vector<std::string> env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording};
    if (command.size() == 1) {  // the Linux build, on a display of its own
      ChildRun run;
      run.argv = {RINGCALL_XVFB_RUN, "-a", "-s", "-screen 0 1024x768x24", command[0]};
      run.set_env = env;
      run.unset_env = {"SDL_VIDEODRIVER"};
      run.output_folder = work.path();
      result = RunChild(run);
    } else {
      result = RunSession("\"$1\" \"$2\" &\nwait_for $! 120\n", {command[1]}, env, work.path(), 240s);
      result.status = Value(result.out, "status") == "0" ? 0 : 1;
    }
    EXPECT_FALSE(result.timed_out) << name << "\n" << result.out << result.err;
    EXPECT_EQ(result.status, 0) << name << "\n" << result.out << result.err;
    return ReadRecording(recording);
  };
  // The Linux build plays the same pack from the native build's folder.
  const std::vector<float> linux_played = record({RINGCALL_LINUX_DUOPHON}, "linux.raw");
  const std::vector<float> windows_played = record({"wine", kRelease + "/duophon.exe"}, "windows.raw");

  ExpectLevelsOfLinux(linux_played, windows_played);
}

// korlu from a start with a saved career: Escape skips the title, C starts a
// new career, a bout lost without defending leads to the options menu, where
// Enter saves and goes on; Ctrl+X then leaves. The Linux build, driven by the
// same keys in the simulator, must save exactly the same bytes.
constexpr const char* kKorluSession = R"sh(
cd "$3"
"$1" "$2" &
program=$!
window=$(find_window '^Form1$')
echo "window=$window"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 1
xdotool key Escape
sleep 1.5
xdotool key c
rounds=0
# Escape skips the bout's introduction; Enter, once the menu is there, saves.
while grep -q '^ 3 ' korlu.com && [ "$rounds" -lt 400 ]; do
  sleep 0.3; xdotool key Escape; sleep 0.3; xdotool key Return; rounds=$((rounds + 1))
done
sleep 1
xdotool key ctrl+x
wait_for "$program" 60
)sh";

TEST(WindowsRelease, KorluSavesThroughTheOptionsMenuAsLinuxDoes) {
  SKIP_WITHOUT_WINE();
  const std::string saved_before = " 3 \r\n";
  TempFolder linux_dir, windows_dir;
  for (const TempFolder* dir : {&linux_dir, &windows_dir}) {
    std::ofstream(dir->PathOf("korlu.com"), std::ios::binary) << saved_before;
  }
  // What a save killed half way leaves: the temporary file of a process long gone.
  std::ofstream(windows_dir.PathOf("korlu.com.tmp4000000000"), std::ios::binary) << " 9 \r\n";
  {
    const ChildResult result = SimulateKorlu(RINGCALL_SIMULATE, RINGCALL_PACK_DIR, linux_dir.path(),
                                             "100 esc\n+1500 c\nonce on load options.wav +100 enter\n", 400000);
    ASSERT_TRUE(result.exited) << result.err;
  }
  const std::string linux_saved = ReadAll(linux_dir.PathOf("korlu.com"));
  ASSERT_NE(linux_saved, saved_before) << "the simulated run saved nothing";

  const ChildResult result = RunSession(
      kKorluSession, {kRelease + "/korlu.exe", windows_dir.path()},
      {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + windows_dir.PathOf("played.raw")}, windows_dir.path(), 480s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_NE(Value(result.out, "window"), "") << result.out << result.err;
  EXPECT_EQ(Value(result.out, "status"), "0") << result.out << result.err;
  EXPECT_EQ(ReadAll(windows_dir.PathOf("korlu.com")), linux_saved);
  // The saves wrote their temporary files under the process's id and put
  // each in place; the one of the process long gone was removed.
  for (const fs::directory_entry& entry : fs::directory_iterator(windows_dir.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("korlu.com.tmp", 0), std::string::npos)
        << entry.path().filename() << " left behind";
  }
}

// draxil: Ctrl+P opens the punch scan (its announcement, here a 2 kHz tone,
// is heard), and Shift+Escape leaves with status 0. The program folder's name
// is outside every ANSI code page, so the tone is heard only if the folder's
// name comes from the system and goes back to it intact (UTF-16 to UTF-8 and
// back).
constexpr const char* kDraxilSession = R"sh(
"$1" "$2" &
program=$!
window=$(find_window '^Form1$')
echo "window=$window"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 1.5
xdotool key ctrl+p
sleep 2.5
xdotool key shift+Escape
wait_for "$program" 60
)sh";

TEST(WindowsRelease, DraxilOpensThePunchScanAndLeavesOnShiftEscape) {
  SKIP_WITHOUT_WINE();
  ReleaseCopy release({"punchscan.wav"});
  release.folder().AddTone("punchscan.wav", {.ms = 2000, .hz = 2000});
  const std::string recording = release.PathOf("played.raw");
  TempFolder outside;
  const std::string program_folder = outside.PathOf("Ringcall \u00dcbung \u0394 \u62f3");
  fs::create_directory_symlink(release.folder().path(), program_folder);
  const ChildResult result =
      RunSession(kDraxilSession, {program_folder + "/draxil.exe"},
                 {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording}, release.folder().path(), 300s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(Value(result.out, "status"), "0") << result.out << result.err;
  EXPECT_GT(LargestToneShare(ReadRecording(recording), 2000), 0.5) << "the punch scan's announcement was not heard";
}

// A missing sound: the report names the file in one line on stderr and in the
// system's message box, captioned as the other systems speak it ("duophon has
// stopped"), which a player closes with Enter (as here); then the program
// ends with a non-zero status.
constexpr const char* kMissingSoundSession = R"sh(
"$1" "$2" 2>"$3" &
program=$!
box=$(find_window '^duophon has stopped$')
echo "box=$box"
xdotool windowfocus --sync "$box" 2>/dev/null
sleep 0.5
xdotool key Return
wait_for "$program" 60
)sh";

TEST(WindowsRelease, MissingSoundIsReportedInOneLineAndAMessageBox) {
  SKIP_WITHOUT_WINE();
  ReleaseCopy release({"left.wav"});
  const std::string report = release.PathOf("report.txt");
  const ChildResult result = RunSession(kMissingSoundSession, {release.PathOf("duophon.exe"), report},
                                        {"SDL_AUDIODRIVER=dummy"}, release.folder().path(), 300s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_NE(Value(result.out, "box"), "") << "no message box\n" << result.out << result.err;
  const std::string status = Value(result.out, "status");
  EXPECT_NE(status, "0") << result.out << result.err;
  EXPECT_NE(status, "timeout") << "hung after the failure\n" << result.out << result.err;
  const std::vector<std::string> lines = Lines(ReadAll(report));
  ASSERT_EQ(lines.size(), 1u) << ReadAll(report);
  EXPECT_EQ(lines[0].rfind("duophon: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("\\left.wav"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("file not found"), std::string::npos) << lines[0];
}

// korlu cannot save (its save file is a folder): after the bout, "save the
// career and fight on" brings a warning box captioned "korlu warning", with
// the warning icon; Enter closes it, the game goes on, and Ctrl+X leaves.
constexpr const char* kFailedSaveSession = R"sh(
cd "$3"
"$1" "$2" 2>err.txt &
program=$!
window=$(find_window '^Form1$')
echo "window=$window"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 1.5
# Escape skips the title and the bout's introduction; Enter, once the menu is
# there, saves. The box is looked for after each Enter, before the next key.
box=""
rounds=0
while [ -z "$box" ] && [ "$rounds" -lt 200 ]; do
  sleep 0.3; xdotool key Escape; sleep 0.3; xdotool key Return; sleep 0.4
  box=$(xdotool search --onlyvisible --name '^korlu warning$' 2>/dev/null | head -n 1)
  rounds=$((rounds + 1))
done
echo "box=$box"
xdotool windowfocus --sync "$box" 2>/dev/null
sleep 0.5
xdotool key Return
sleep 2
xdotool key ctrl+x
wait_for "$program" 60
)sh";

TEST(WindowsRelease, FailedSaveIsAWarningBoxAndTheGameGoesOn) {
  SKIP_WITHOUT_WINE();
  TempFolder dir;
  fs::create_directory(dir.PathOf("korlu.com"));
  // Wine's trace of the images it loads tells the box's icon: the system's
  // warning icon (IDI_WARNING, 0x7f03) rather than the error's (IDI_HAND, 0x7f01).
  const ChildResult result =
      RunSession(kFailedSaveSession, {kRelease + "/korlu.exe", dir.path()},
                 {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.PathOf("played.raw"), "WINEDEBUG=-all,+resource"},
                 dir.path(), 480s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_NE(Value(result.out, "box"), "") << "no warning box\n" << result.out << result.err;
  EXPECT_EQ(Value(result.out, "status"), "0") << "the game did not go on to leave on Ctrl+X\n" << result.out;
  const std::string trace = ReadAll(dir.PathOf("err.txt"));
  EXPECT_NE(trace.find("LoadImageW (0000000000000000,#7f03,1,"), std::string::npos) << "no warning icon";
  EXPECT_EQ(trace.find("LoadImageW (0000000000000000,#7f01,1,"), std::string::npos) << "an error icon";
  std::vector<std::string> reports;
  for (const std::string& line : Lines(trace)) {
    if (line.rfind("korlu: ", 0) == 0) reports.push_back(line);
  }
  ASSERT_FALSE(reports.empty()) << trace.substr(0, 2000);
  EXPECT_NE(reports.back().find("The career could not be saved"), std::string::npos) << reports.back();
}

}  // namespace
}  // namespace ringcall::testing
