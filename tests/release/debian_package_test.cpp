// The Debian package unpacked into a scratch root (dpkg -x) runs as installed:
// the launcher finds the program folder and its sounds through its link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/recording.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;

// The package's files under `root`, as dpkg would install them.
void UnpackInto(const TempFolder& root) {
  ChildRun unpack;
  unpack.argv = {RINGCALL_DPKG, "-x", RINGCALL_DEB, root.path()};
  unpack.output_folder = root.path();
  const ChildResult result = RunChild(unpack);
  ASSERT_TRUE(result.exited && result.status == 0) << result.err;
}

TEST(DebianPackage, DuophonRunsFromAScratchRoot) {
  if (std::string(RINGCALL_DPKG).empty()) GTEST_SKIP() << "dpkg is not installed: no Debian package made";
  if (std::string(RINGCALL_XVFB_RUN).empty()) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  ASSERT_TRUE(fs::exists(RINGCALL_DEB)) << RINGCALL_DEB;
  TempFolder root;
  ASSERT_NO_FATAL_FAILURE(UnpackInto(root));
  const std::string launcher = root.path() + "/usr/bin/ringcall-duophon";
  ASSERT_TRUE(fs::is_symlink(launcher)) << launcher;

  TempFolder work;
  const std::string recording = work.PathOf("played.raw");
  const ChildResult result = PlayRecordedOnLinux(RINGCALL_XVFB_RUN, launcher, work.path(), recording);
  ASSERT_FALSE(result.timed_out) << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.err;
  EXPECT_EQ(Sides(LoudStretches(ReadRecording(recording))), "LCR");

  ChildRun version;
  version.argv = {launcher, "--version"};
  version.output_folder = work.path();
  const ChildResult shown = RunChild(version);
  EXPECT_EQ(shown.out, "duophon " RINGCALL_VERSION "\n") << shown.err;
}

// Debian's places for the copyright and the changelog: a copyright file in
// the machine-readable format (read by lintian and license scanners) and the
// changelog compressed without a name or time stamp, as gzip -9n writes it.
TEST(DebianPackage, HoldsTheCopyrightFileAndChangelog) {
  if (std::string(RINGCALL_DPKG).empty()) GTEST_SKIP() << "dpkg is not installed: no Debian package made";
  ASSERT_TRUE(fs::exists(RINGCALL_DEB)) << RINGCALL_DEB;
  TempFolder root;
  ASSERT_NO_FATAL_FAILURE(UnpackInto(root));
  const std::string docs = root.path() + "/usr/share/doc/ringcall/";

  const std::string copyright = ReadAll(docs + "copyright");
  ASSERT_FALSE(copyright.empty()) << docs << "copyright";
  EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << copyright;
  for (const char* field : {"\nFiles: *\n", "\nCopyright: ", "\nLicense: "}) {
    EXPECT_NE(copyright.find(field), std::string::npos) << field << " in\n" << copyright;
  }

  const std::string gzipped = ReadAll(docs + "changelog.gz");
  ASSERT_GE(gzipped.size(), 10u) << docs << "changelog.gz";
  EXPECT_EQ(gzipped.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << "not gzip";
  EXPECT_EQ(gzipped[3] & 0x08, 0) << "the original file name is kept";
  EXPECT_EQ(gzipped.substr(4, 4), std::string(4, '\0')) << "a time stamp is kept";
  ChildRun gunzip;
  gunzip.argv = {"gzip", "-dc", docs + "changelog.gz"};
  gunzip.output_folder = root.path();
  const ChildResult changelog = RunChild(gunzip);
  ASSERT_TRUE(changelog.exited && changelog.status == 0) << changelog.err;
  EXPECT_EQ(changelog.out, ReadAll(RINGCALL_CHANGELOG));
}

}  // namespace
}  // namespace ringcall::testing
