#pragma once
// A driver session of the web release in one browser engine, for the web
// tests: what is missing to run one here, the session run as a child process
// (node with a driver script from tests/web/, WebKitGTK on a virtual
// display), and the name=value lines it printed.
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace ringcall::testing {

// The engines every web test runs in.
inline const std::vector<std::string> kBrowserEngines = {"chromium", "firefox", "webkit"};

// The built web release the tests play (RINGCALL_WEB_RELEASE).
const std::string& WebReleaseFolder();

// What is missing to play the web release in `engine` here, in one line;
// empty when nothing is. `release_files` are files the session needs in the
// built folder.
std::string MissingForBrowser(const std::string& engine, const std::vector<std::string>& release_files);

// Runs `node tests/web/SCRIPT SESSION RELEASE OUT_DIR OPTIONS... engine=ENGINE`;
// a run that times out or fails is a test failure.
ChildResult DriveBrowser(const std::string& script, const std::string& engine, const std::string& session,
                         const std::string& out_dir, const std::vector<std::string>& options,
                         std::chrono::milliseconds limit);

// Every `name=value` line whose name is `name`, in order.
std::vector<std::string> Values(const std::string& out, const std::string& name);

}  // namespace ringcall::testing
