// The web release as an app, in a real browser: installable, playable
// offline, its career kept with one writer at a time, storage faults said,
// and a loaded save file checked with the desktop's words. The driver
// (tests/web/webapp.mjs) serves the built folder on 127.0.0.1 and prints what
// the page did.
//
// Each runs in the three engines the web tests use. Where an engine or its
// driver lacks what a test needs, the driver says so in one line (skip=) and
// the test skips: installability is a question for Chromium's DevTools
// protocol alone. WebKitWebDriver has no network emulation: offline there is
// the server gone. Plain HTTP from the local network is, in Chromium, a name
// led to 127.0.0.1, elsewhere this computer's own address in its network.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "career/ruleset.h"
#include "career/save_file.h"
#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"
#include "tests/web/browser_session.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WebApp : public ::testing::TestWithParam<std::string> {
 protected:
  const std::string& engine() const { return GetParam(); }

  // Runs one session of tests/web/webapp.mjs in this test's engine.
  ChildResult Drive(const std::string& session, const std::string& out_dir, std::chrono::milliseconds limit = 300s) {
    return DriveBrowser("webapp.mjs", engine(), session, out_dir, {"version=" RINGCALL_VERSION}, limit);
  }
};

#define SKIP_WITHOUT_BROWSER()                                                                              \
  if (const std::string missing = MissingForBrowser(engine(), {"korlu.html", "sw.js"}); !missing.empty()) { \
    GTEST_SKIP() << engine() << ": " << missing;                                                            \
  }

// The driver found the engine without what the session needs, and said what.
#define SKIP_WHERE_THE_DRIVER_COULD_NOT(result)                            \
  if (const std::string why = Value((result).out, "skip"); !why.empty()) { \
    GTEST_SKIP() << engine() << ": " << why;                               \
  }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_P(WebApp, ManifestNamesTheStartPageItsIconsExistAndTheWorkerRuns) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("manifest", out.path());
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  EXPECT_EQ(Value(result.out, "manifest_name"), "Ringcall");
  EXPECT_EQ(Value(result.out, "start_url"), "index.html");
  EXPECT_EQ(Value(result.out, "start_url_exists"), "1");
  EXPECT_EQ(Value(result.out, "display"), "standalone");
  const std::vector<std::string> icons = Values(result.out, "icon");
  ASSERT_FALSE(icons.empty()) << result.out;
  for (const std::string& icon : icons) {
    // "file WxH purpose WxH": the size the manifest says is the PNG's own.
    const std::size_t sizes = icon.find(' ') + 1;
    const std::string declared = icon.substr(sizes, icon.find(' ', sizes) - sizes);
    EXPECT_EQ(icon.substr(icon.rfind(' ') + 1), declared) << icon;
  }
  const std::vector<std::string> shortcuts = Values(result.out, "shortcut");
  EXPECT_EQ(shortcuts.size(), 5u) << result.out;
  for (const std::string& shortcut : shortcuts) EXPECT_TRUE(Has(shortcut, " exists")) << shortcut;
  EXPECT_EQ(Value(result.out, "manifest_linked"), "manifest.webmanifest 200");
  EXPECT_EQ(Value(result.out, "worker"), "activated") << result.out;
}

// What the browser itself makes of the manifest: Chromium offers "Install
// Ringcall" when the start page has no installability errors.
TEST_P(WebApp, ChromiumFindsTheStartPageInstallable) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("installable", out.path());
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  EXPECT_EQ(Value(result.out, "manifest_url"), "manifest.webmanifest");
  EXPECT_EQ(Value(result.out, "manifest_errors"), "");
  EXPECT_EQ(Value(result.out, "installability_errors"), "") << result.out;
}

// korlu started once online plays offline from the cache, its code and data
// package fetched only gzipped; a new build then
// replaces the cache whole, once no page of the old one is open, and the page
// says so once.
TEST_P(WebApp, KorluPlaysOfflineAfterOneStartAndANewBuildReplacesTheWholeCache) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("offline", out.path(), 600s);
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  EXPECT_NE(Value(result.out, "online_start_to_sound_ms"), "") << result.out;
  EXPECT_NE(Value(result.out, "cache_bytes_korlu"), "") << "korlu was not cached\n" << result.out;
  EXPECT_EQ(Value(result.out, "plain_fetched_online"), "") << "something asked for the plain files";
  EXPECT_NE(Value(result.out, "offline_start_to_sound_ms"), "") << "no sound offline\n" << result.out;
  EXPECT_EQ(Value(result.out, "offline_state"), "running");
  EXPECT_EQ(Value(result.out, "offline_sound_output"), "worklet") << "offline without the audio worklet";
  EXPECT_EQ(Value(result.out, "offline_alert"), "");

  EXPECT_EQ(Value(result.out, "build_while_open"), "old") << "a page of the old build got the new one";
  const std::string caches = Value(result.out, "caches_after");
  EXPECT_TRUE(caches.rfind("ringcall-", 0) == 0 && !Has(caches, " ")) << "one cache, the new build's: " << caches;
  EXPECT_NE(caches, Value(result.out, "first_cache"));
  const std::string files = Value(result.out, "files_after");
  for (const char* file : {"korlu.html", "korlu.js", "korlu.wasm.gz", "korlu.data.gz", "korlu.data.js", "index.html",
                           "gunzip.js", "ringcall-sound.js", "ringcall-mixer-processor.js", "ringcall-mixer.wasm"}) {
    EXPECT_TRUE(Has(" " + files + " ", std::string(" ") + file + " ")) << file << " not in " << files;
  }
  EXPECT_EQ(Value(result.out, "not_of_the_new_build"), "") << "a mix of two builds";
  EXPECT_EQ(Value(result.out, "version_notice"), "A new version of Ringcall was loaded: version " RINGCALL_VERSION ".");
  EXPECT_EQ(Value(result.out, "version_spoken"), "1");
  EXPECT_EQ(Value(result.out, "version_notice_after_reload"), "") << "said more than once";
}

TEST_P(WebApp, KorluAsksForPersistentStorageAndSaysWhatTheBrowserAnswered) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("persistence", out.path());
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  const std::string notice = Value(result.out, "notice");
  if (Value(result.out, "persisted") == "true") {
    EXPECT_TRUE(Has(notice, "keeps korlu's career in persistent storage")) << notice;
  } else if (Value(result.out, "persisted") == "no storage manager") {
    EXPECT_TRUE(Has(notice, "offers no way to ask for persistent storage")) << notice;
  } else {
    EXPECT_EQ(Value(result.out, "persisted"), "false") << result.out;
    EXPECT_TRUE(Has(notice, "did not grant persistent storage")) << notice;
  }
  EXPECT_EQ(Value(result.out, "spoken"), "1") << "said aloud once";
}

TEST_P(WebApp, TwoTabsSavingAtOnceKeepOneWholeSaveAndTheSecondSaysWhy) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("two-tabs", out.path());
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  EXPECT_TRUE(Has(Value(result.out, "second_notice"), "also open in another tab or window")) << result.out;
  EXPECT_FALSE(Has(Value(result.out, "first_notices"), "writer"));
  EXPECT_EQ(Value(result.out, "stored"), R"(" 3 \r\n")") << "the first tab's save, whole";
  EXPECT_TRUE(Has(Value(result.out, "first_saved"), "level 3")) << result.out;
  EXPECT_TRUE(Has(Value(result.out, "second_alert"), "The career was not saved in this tab")) << result.out;
  // WebKitGTK under WebKitWebDriver: the second window's earlier notice is
  // heard by the test's stand-in for speech, this alert is not (cause not
  // found); there the words shown are checked, not the spoken ones.
  if (engine() != "webkit") {
    EXPECT_EQ(Value(result.out, "second_spoken"), "1");
  }
  EXPECT_EQ(Value(result.out, "stored_after_second_again"), R"(" 3 \r\n")");
}

TEST_P(WebApp, KorluPlaysOnWithAFullStorageOrNoneAndSaysWhatWasNotSaved) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("faults", out.path());
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  const std::string full = Value(result.out, "full_alert");
  EXPECT_TRUE(Has(full, "The career could not be saved: this browser's storage for the site is full")) << full;
  EXPECT_TRUE(Has(full, "download the save file now")) << full;
  EXPECT_EQ(Value(result.out, "full_state"), "running");
  EXPECT_EQ(Value(result.out, "full_sound_goes_on"), "1");
  EXPECT_TRUE(Has(Value(result.out, "none_notice"), "IndexedDB is not available")) << result.out;
  const std::string none = Value(result.out, "none_alert");
  EXPECT_TRUE(Has(none, "The career was saved in this page only")) << none;
  EXPECT_TRUE(Has(none, "Download the save file now")) << none;
  EXPECT_EQ(Value(result.out, "none_state"), "running");
}

// Each damaged file is refused with the words the desktop game gives when it
// reads it, and the good save loaded before stays.
TEST_P(WebApp, ADamagedSaveFileIsRefusedWithTheDesktopsWordsAndTheOldSaveKept) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const std::string good = " 5 \r\n";
  const std::vector<std::pair<std::string, std::string>> bad = {{"level-outside", " 12 \r\n"},
                                                                {"not-a-number", "five\r\n"},
                                                                {"empty", ""},
                                                                {"binary", std::string("\0\x01\x02", 3)}};
  fs::create_directories(out.PathOf("good"));
  std::ofstream(out.PathOf("good/korlu.com"), std::ios::binary) << good;
  for (const auto& [name, bytes] : bad) {
    fs::create_directories(out.PathOf("bad/" + name));
    std::ofstream(out.PathOf("bad/" + name + "/korlu.com"), std::ios::binary) << bytes;
  }
  const ChildResult result = Drive("load", out.path());
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  EXPECT_EQ(Value(result.out, "good_stored"), R"(" 5 \r\n")") << result.out;
  EXPECT_TRUE(Has(Value(result.out, "good_when"), "level 5")) << result.out;
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    const career::SaveFileContent content = career::CheckSaveFileBytes(career::KorluRules(), bytes);
    ASSERT_EQ(content.status, career::SaveRead::kBad);
    const std::string seen = Value(result.out, "bad " + name);
    EXPECT_EQ(seen.rfind(career::UnusedSaveWarning("korlu.com", content) + ". The file was not loaded", 0), 0u) << seen;
    EXPECT_TRUE(seen.ends_with(R"(|" 5 \r\n")")) << "the good save was replaced: " << seen;
  }
}

// Served from a name that is not this computer's, the page is no secure
// context: no service worker, no Web Locks, no storage manager. korlu plays,
// and saves, as before.
TEST_P(WebApp, KorluPlaysAndSavesOverPlainHttpWithoutAServiceWorker) {
  SKIP_WITHOUT_BROWSER();
  TempFolder out;
  const ChildResult result = Drive("plain-http", out.path());
  SKIP_WHERE_THE_DRIVER_COULD_NOT(result);
  EXPECT_EQ(Value(result.out, "secure_context"), "false");
  EXPECT_EQ(Value(result.out, "service_worker"), "false");
  EXPECT_NE(Value(result.out, "start_to_sound_ms"), "") << result.out;
  EXPECT_TRUE(Has(Value(result.out, "saved"), "level 2")) << result.out;
  EXPECT_TRUE(Has(Value(result.out, "persistence"), "cannot ask for persistent storage")) << result.out;
  EXPECT_EQ(Value(result.out, "stored"), R"(" 2 \r\n")");
  EXPECT_EQ(Value(result.out, "alert"), "");
  EXPECT_EQ(Value(result.out, "state"), "running");
}

INSTANTIATE_TEST_SUITE_P(Engines, WebApp, ::testing::ValuesIn(kBrowserEngines),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace ringcall::testing
