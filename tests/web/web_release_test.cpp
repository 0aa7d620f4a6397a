// The web release in chromium, played as a player would: the driver
// (tests/web/drive.mjs) serves the built folder on 127.0.0.1, presses the
// Start button and sends real key events, and prints what the page did.
// Compared with the Linux build where both should agree: duophon's levels,
// korlu's save file.
#include <gtest/gtest.h>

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

const std::string kRelease = RINGCALL_WEB_RELEASE;
const std::string kDriver = RINGCALL_WEB_DRIVER;

// What is missing to play the web release here, in one line; empty when
// nothing is.
std::string MissingForBrowser() {
  if (!fs::exists(kRelease + "/korlu.html") || !fs::exists(kRelease + "/korlu.wasm")) {
    return "needs the web release in " + kRelease + ": tools/build-web.sh makes it (emscripten)";
  }
  if (std::string(RINGCALL_CHROMIUM).empty()) return "needs chromium: tools/setup-debian.sh installs it";
  if (std::string(RINGCALL_NODE).empty()) return "needs node (with npm) for the browser driver";
  if (!fs::exists(kDriver + "/node_modules/puppeteer-core/package.json")) {
    return "needs the driver's npm packages: npm ci in " + kDriver + " (tools/setup-debian.sh runs it)";
  }
  return "";
}
#define SKIP_WITHOUT_BROWSER()                                             \
  if (const std::string missing = MissingForBrowser(); !missing.empty()) { \
    GTEST_SKIP() << missing;                                               \
  }

// Runs one driver session; its output names what the page did.
ChildResult Drive(const std::string& session, const std::string& out_dir, std::vector<std::string> options = {},
                  std::chrono::milliseconds limit = 300s) {
  ChildRun run;
  run.argv = {RINGCALL_NODE, kDriver + "/drive.mjs", session, kRelease, out_dir};
  run.argv.insert(run.argv.end(), options.begin(), options.end());
  run.set_env = {"RINGCALL_CHROMIUM=" RINGCALL_CHROMIUM};
  run.output_folder = out_dir;
  run.limit = limit;
  ChildResult result = RunChild(run);
  EXPECT_FALSE(result.timed_out) << session << "\n" << result.out << result.err;
  EXPECT_EQ(result.status, 0) << session << "\n" << result.out << result.err;
  return result;
}

// Every `name=value` line whose name is `name`, in order.
std::vector<std::string> Values(const std::string& out, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(out)) {
    if (line.rfind(name + "=", 0) == 0) found.push_back(line.substr(name.size() + 1));
  }
  return found;
}

// The page's state after the program ended: said so, offers Start again.
void ExpectEndedPage(const ChildResult& result, const std::string& program) {
  EXPECT_EQ(Value(result.out, "ended"), "1") << result.out;
  EXPECT_EQ(Value(result.out, "ended_words"), program + " has ended.") << result.out;
  EXPECT_EQ(Value(result.out, "status"), program + " has ended.") << "not said in the status region";
  EXPECT_EQ(Value(result.out, "focused_after_end"), "again") << "Start again does not have the focus";
}

TEST(WebRelease, PagesHaveTheirPartsForAScreenReader) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("pages", out.path());
  EXPECT_EQ(Value(result.out, "index_title"), "Ringcall");
  const std::vector<std::string> links = Values(result.out, "link");
  ASSERT_EQ(links.size(), 5u) << result.out;
  const std::vector<std::string> programs = {"korlu", "vennor", "draxil", "korlusounds", "duophon"};
  for (std::size_t i = 0; i < programs.size(); ++i) {
    // The link, then its one-line purpose.
    EXPECT_EQ(links[i].rfind(programs[i] + ".html " + programs[i] + ": ", 0), 0u) << links[i];
    EXPECT_GT(links[i].size(), 2 * programs[i].size() + 12) << "no purpose: " << links[i];
  }
  EXPECT_EQ(Value(result.out, "guide_linked"), "1");
  EXPECT_EQ(Value(result.out, "guide_status"), "200");
  const std::string headings = Value(result.out, "guide_headings");
  EXPECT_NE(headings.find("Keys of each program"), std::string::npos) << headings;
  EXPECT_EQ(headings.find("For developers"), std::string::npos) << "the guide is the players' part";

  // title | focused | start button | roles of status, alert, app | app's label |
  // canvas hidden from readers, sized | ended hidden | save download | save load
  const std::string common =
      "|start|Start %|status|alert|application|%, playing: keys go to the program|true|sized|"
      "ended hidden|";
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    std::string expected = program + common;
    for (std::size_t at; (at = expected.find('%')) != std::string::npos;) expected.replace(at, 1, program);
    expected += program == "korlu" || program == "vennor" ? "download|file" : "-|-";
    EXPECT_EQ(Value(result.out, "page_" + program), expected);
  }
}

TEST(WebRelease, ProgramKeysAndF1ToF7ReachThePageWithTheBrowsersActionStopped) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("keys", out.path());
  EXPECT_EQ(Value(result.out, "focused_while_running"), "app");
  EXPECT_EQ(Value(result.out, "keys_seen"), Value(result.out, "keys_pressed")) << "a key never reached the page";
  int keys = 0;
  for (const std::string& line : Lines(result.out)) {
    if (line.rfind("key ", 0) != 0) continue;
    ++keys;
    EXPECT_EQ(line.substr(line.find('=') + 1), "prevented") << line;
  }
  EXPECT_GT(keys, 0) << result.out;
  EXPECT_EQ(Value(result.out, "mark"), "not reloaded") << "F5 reloaded the page";
  // Ctrl+X, the last key, still ended korlu: the keys reached the program too.
  ExpectEndedPage(result, "korlu");
}

TEST(WebRelease, KorluSkipsTheTitleOnEscapeAndEndsOnCtrlX) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("korlu-exit", out.path());
  EXPECT_EQ(Value(result.out, "focused_before_start"), "start");
  EXPECT_EQ(Value(result.out, "focused_while_running"), "app");
  ExpectEndedPage(result, "korlu");
  EXPECT_EQ(Value(result.out, "alert"), "");
  EXPECT_EQ(Value(result.out, "title"), "korlu");
  EXPECT_EQ(Value(result.out, "again"), "start") << "Start again did not lead to a focused Start button";
}

// The punch scan's announcement is a 2 kHz tone in the package the driver
// serves, so the recording shows it was heard after Ctrl+P.
TEST(WebRelease, DraxilOpensThePunchScanPlaysAPunchAndLeavesOnShiftEscape) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("draxil", out.path());
  ExpectEndedPage(result, "draxil");
  EXPECT_EQ(Value(result.out, "punch_scan"), "heard") << result.out;
  EXPECT_GT(std::stod("0" + Value(result.out, "after_j_peak")), 0.01) << "J played nothing in the punch scan";
  EXPECT_GT(LargestToneShare(ReadRecording(out.PathOf("played.raw")), 2000), 0.5);
}

TEST(WebRelease, DuophonPlaysLeftCentreRightAtTheLevelsOfLinux) {
  SKIP_WITHOUT_BROWSER();
  TempFolder work;
  const ChildResult result = Drive("duophon", work.path());
  ExpectEndedPage(result, "duophon");
  const std::vector<float> web_played = ReadRecording(work.PathOf("played.raw"));

  // The Linux build of the same program and pack, recorded by SDL's disk driver.
  const std::string linux_recording = work.PathOf("linux.raw");
  const ChildResult linux_run =
      PlayRecordedOnLinux(RINGCALL_XVFB_RUN, RINGCALL_LINUX_DUOPHON, work.path(), linux_recording);
  ASSERT_EQ(linux_run.status, 0) << linux_run.out << linux_run.err;
  const std::vector<float> linux_played = ReadRecording(linux_recording);

  ExpectLevelsOfLinux(linux_played, web_played);
}

// From a loaded save at level 5: R resumes it, a bout lost without defending
// takes the career back to level 3, "save the career and quit" (Down, Enter
// at the menu) keeps it. After a reload the save is read back and "saved
// game" offered (which only a career past level 1 is), and the downloaded file
// has the bytes the Linux build saves for the same keys.
TEST(WebRelease, KorluSaveLastsAcrossAReloadWithTheBytesOfLinux) {
  SKIP_WITHOUT_BROWSER();
  const std::string saved_before = " 5 \r\n";
  TempFolder linux_dir, web_dir;
  std::ofstream(linux_dir.PathOf("korlu.com"), std::ios::binary) << saved_before;
  std::ofstream(web_dir.PathOf("before.com"), std::ios::binary) << saved_before;
  {
    const ChildResult result = SimulateKorlu(RINGCALL_SIMULATE, RINGCALL_PACK_DIR, linux_dir.path(),
                                             "1000 esc\n"
                                             "once on load savedgame.wav +500 r\n"
                                             "once on load options.wav +300 down\n"
                                             "once on load options.wav +600 enter\n",
                                             600000);
    ASSERT_TRUE(result.exited) << result.err;
  }
  const std::string linux_saved = ReadAll(linux_dir.PathOf("korlu.com"));
  ASSERT_NE(linux_saved, saved_before) << "the simulated run saved nothing";

  const ChildResult result = Drive("korlu-save", web_dir.path(), {}, 600s);
  ExpectEndedPage(result, "korlu");
  EXPECT_NE(Value(result.out, "read_after_reload").find("korlu.com"), std::string::npos)
      << "the save was not read after the reload";
  EXPECT_EQ(Value(result.out, "offered"), "savedgame.wav");
  ASSERT_EQ(Value(result.out, "downloaded"), "1") << result.out << result.err;
  EXPECT_EQ(ReadAll(web_dir.PathOf("korlu.com")), linux_saved);
}

TEST(WebRelease, MissingSoundIsNamedInTheAlertRegion) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("missing", out.path(), {"drop=bell.wav"});
  EXPECT_EQ(Value(result.out, "ended"), "1") << result.out;
  EXPECT_EQ(Value(result.out, "ended_words"), "korlu has stopped.");
  const std::string alert = Value(result.out, "alert");
  EXPECT_NE(alert.find("bell.wav"), std::string::npos) << alert;
  EXPECT_NE(alert.find("file not found"), std::string::npos) << alert;
}

// A whole round of korlu with a key every second or so, and a second process
// keeping one core busy: no audio block the browser asked for came after its
// playback time.
TEST(WebRelease, KorluRoundHasNoGapInTheSound) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("gaps", out.path(), {"busy=1"}, 600s);
  EXPECT_EQ(Value(result.out, "state"), "running") << "korlu ended during the round\n" << result.out;
  EXPECT_NE(Value(result.out, "callbacks"), "0") << "no sound was made\n" << result.out;
  EXPECT_EQ(Value(result.out, "late"), "0") << "worst " << Value(result.out, "worstLateMs") << " ms late\n"
                                            << result.out;
}

}  // namespace
}  // namespace ringcall::testing
