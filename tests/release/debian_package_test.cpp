// The Debian package unpacked into a scratch root (dpkg -x) runs as installed:
// the launcher finds the program folder and its sounds through its link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/release/recording.h"
#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;

TEST(DebianPackage, DuophonRunsFromAScratchRoot) {
  if (std::string(RINGCALL_DPKG).empty()) GTEST_SKIP() << "dpkg is not installed: no Debian package made";
  if (std::string(RINGCALL_XVFB_RUN).empty()) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  ASSERT_TRUE(fs::exists(RINGCALL_DEB)) << RINGCALL_DEB;
  TempFolder root;
  {
    ChildRun unpack;
    unpack.argv = {RINGCALL_DPKG, "-x", RINGCALL_DEB, root.path()};
    unpack.output_folder = root.path();
    const ChildResult result = RunChild(unpack);
    ASSERT_TRUE(result.exited && result.status == 0) << result.err;
  }
  const std::string launcher = root.path() + "/usr/bin/ringcall-duophon";
  ASSERT_TRUE(fs::is_symlink(launcher)) << launcher;

  TempFolder work;
  const std::string recording = work.PathOf("played.raw");
  ChildRun run;
  run.argv = {RINGCALL_XVFB_RUN, "-a", "-s", "-screen 0 1024x768x24", launcher};
  run.set_env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording};
  run.unset_env = {"SDL_VIDEODRIVER"};
  run.output_folder = work.path();
  const ChildResult result = RunChild(run);
  ASSERT_FALSE(result.timed_out) << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.err;
  EXPECT_EQ(Sides(LoudStretches(ReadRecording(recording))), "LCR");

  ChildRun version;
  version.argv = {launcher, "--version"};
  version.output_folder = work.path();
  const ChildResult shown = RunChild(version);
  EXPECT_EQ(shown.out, "duophon " RINGCALL_VERSION "\n") << shown.err;
}

}  // namespace
}  // namespace ringcall::testing
