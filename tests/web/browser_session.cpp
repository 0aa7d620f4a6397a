/*
 * Decides whether a browser session can run here, runs it and picks values out of its output. A
 * test asks MissingForBrowser first and skips on a non-empty answer; DriveBrowser then assembles
 * the node command and environment and runs the child, and Values reads the printed text. The tool
 * paths are string macros fixed at build time, and an empty one counts as a tool that is not
 * installed.
 */
#include "tests/web/browser_session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ringcall::testing {

namespace fs = std::filesystem;

namespace {

const std::string kDriver = RINGCALL_WEB_DRIVER;

}  // namespace

const std::string& WebReleaseFolder() {
  static const std::string folder = RINGCALL_WEB_RELEASE;
  return folder;
}

// The first thing found missing is returned, so the shared needs come before those of the engine.
std::string MissingForBrowser(const std::string& engine, const std::vector<std::string>& release_files) {
  for (const std::string& file : release_files) {
    if (!fs::exists(WebReleaseFolder() + "/" + file)) {
      return "needs the web release in " + WebReleaseFolder() + ": tools/build-web.sh makes it (emscripten)";
    }
  }
  if (std::string(RINGCALL_NODE).empty()) return "needs node (with npm) for the browser driver";
  // Both packages are required whichever engine is asked for.
  if (!fs::exists(kDriver + "/node_modules/puppeteer-core/package.json") ||
      !fs::exists(kDriver + "/node_modules/selenium-webdriver/package.json")) {
    return "needs the driver's npm packages: npm ci in " + kDriver + " (tools/setup-debian.sh runs it)";
  }
  if (std::string(RINGCALL_PULSEAUDIO).empty()) {
    return "needs pulseaudio (a sound card of the test's own): tools/setup-debian.sh installs it";
  }
  if (engine == "chromium" && std::string(RINGCALL_CHROMIUM).empty()) {
    return "needs chromium: tools/setup-debian.sh installs it";
  }
  if (engine == "firefox" && std::string(RINGCALL_FIREFOX).empty()) {
    return "needs firefox-esr: tools/setup-debian.sh installs it";
  }
  if (engine == "webkit") {
    if (std::string(RINGCALL_WEBKIT_DRIVER).empty()) {
      return "needs WebKitWebDriver (webkit2gtk-driver): tools/setup-debian.sh installs it";
    }
    if (std::string(RINGCALL_XVFB_RUN).empty()) return "needs xvfb-run for WebKitGTK's window";
  }
  return "";
}

ChildResult DriveBrowser(const std::string& script, const std::string& engine, const std::string& session,
                         const std::string& out_dir, const std::vector<std::string>& options,
                         std::chrono::milliseconds limit) {
  ChildRun run;
  // WebKitGTK needs a display: a virtual one, numbered apart from those of
  // the other tests (which look for a free one from 99 up) so that none
  // races it for a number.
  if (engine == "webkit") run.argv = {RINGCALL_XVFB_RUN, "-a", "-n", "240", "-s", "-screen 0 1024x768x24"};
  for (const std::string& arg :
       {std::string(RINGCALL_NODE), kDriver + "/" + script, session, WebReleaseFolder(), out_dir}) {
    run.argv.push_back(arg);
  }
  run.argv.insert(run.argv.end(), options.begin(), options.end());
  run.argv.push_back("engine=" + engine);
  run.set_env = {"RINGCALL_CHROMIUM=" RINGCALL_CHROMIUM, "RINGCALL_FIREFOX=" RINGCALL_FIREFOX,
                 "RINGCALL_WEBKIT_DRIVER=" RINGCALL_WEBKIT_DRIVER};
  run.output_folder = out_dir;
  run.limit = limit;
  ChildResult result = RunChild(run);
  // EXPECT rather than ASSERT lets the result still be returned, so the caller's own checks run
  // after a failure.
  EXPECT_FALSE(result.timed_out) << session << "\n" << result.out << result.err;
  EXPECT_EQ(result.status, 0) << session << "\n" << result.out << result.err;
  return result;
}

std::vector<std::string> Values(const std::string& out, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(out)) {
    // rfind from position 0 matches at the line's start only. For "link", the line
    // "link=korlu.html" gives "korlu.html", while "links=2" is passed over because the "=" must
    // follow the name.
    if (line.rfind(name + "=", 0) == 0) found.push_back(line.substr(name.size() + 1));
  }
  return found;
}

}  // namespace ringcall::testing
