// The two releases hold what players need: every program, every sound that a
// program's own catalogue can load, and (on Windows) the player guide, with
// nothing left to a DLL that could go missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/programs.h"
#include "tests/support/child_process.h"
#include "tests/support/recording.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

namespace fs = std::filesystem;

// A std::string rather than the bare literal, so that it can be joined with + into the zip's top
// folder name and the expected Version field.
const std::string kVersion = RINGCALL_VERSION;
// Both releases are checked against this list. "simulate" is not in it; the DLL test adds that
// name to a copy of its own.
const std::vector<std::string> kPrograms = {"korlu", "vennor", "draxil", "korlusounds", "duophon"};

// Every sound file any of the five programs can load, as the releases hold
// it: compressed, the sound named "bell.wav" as bell.ogg.
std::set<std::string> CatalogueSounds() {
  // A set, so a sound that several programs load is wanted just once.
  std::set<std::string> names;
  for (const ProgramInfo& program : AllPrograms()) {
    for (const std::string& name : program.sounds()) names.insert(fs::path(name).replace_extension(".ogg").string());
  }
  return names;
}

// Gives the wanted names that are not present, in sorted order, each after a space, so "" means
// nothing is missing. Names present but not wanted are ignored: wanted {a.ogg, b.ogg} against
// present {b.ogg, c.ogg} gives " a.ogg".
std::string Missing(const std::set<std::string>& wanted, const std::set<std::string>& present) {
  std::string out;
  for (const std::string& name : wanted) {
    if (!present.count(name)) out += " " + name;
  }
  return out;
}

// Runs a command with a scratch folder of its own and returns its standard output. A failed
// command is recorded with EXPECT, as ASSERT cannot be used in a function that returns a value, so
// the caller goes on with whatever was printed.
std::string OutputOf(const std::vector<std::string>& argv, std::string* err = nullptr) {
  TempFolder output;
  ChildRun run;
  run.argv = argv;
  run.output_folder = output.path();
  const ChildResult result = RunChild(run);
  EXPECT_TRUE(result.exited && result.status == 0) << argv[0] << " failed: " << result.err;
  if (err != nullptr) *err = result.err;
  return result.out;
}

TEST(WindowsZip, HoldsTheProgramsEverySoundAndTheGuide) {
  if (std::string(RINGCALL_CROSS_CXX).empty()) GTEST_SKIP() << "no mingw-w64 cross compiler: no Windows release made";
  // Once the compiler is there, a zip that was not made is a failure, not a reason to skip.
  ASSERT_TRUE(fs::exists(RINGCALL_ZIP)) << RINGCALL_ZIP;
  const std::string top = "ringcall-" + kVersion + "-windows-x64/";
  std::set<std::string> names;
  for (const std::string& entry : Lines(OutputOf({RINGCALL_UNZIP, "-Z1", RINGCALL_ZIP}))) {
    // rfind with position 0 can match at the very start only, so this is a "starts with" test.
    ASSERT_EQ(entry.rfind(top, 0), 0u) << "outside the release folder: " << entry;
    // The entry for the top folder itself is as long as the prefix and would leave an empty name.
    if (entry.size() > top.size()) names.insert(entry.substr(top.size()));
  }
  std::set<std::string> wanted = CatalogueSounds();
  for (const std::string& program : kPrograms) wanted.insert(program + ".exe");
  wanted.insert("README.txt");
  EXPECT_EQ(Missing(wanted, names), "");
  for (const std::string& name : names) {
    EXPECT_EQ(fs::path(name).extension() == ".dll", false) << "a DLL in the release: " << name;
  }

  // The guide: plain text for a screen reader, CRLF at every line end.
  const std::string guide = OutputOf({RINGCALL_UNZIP, "-p", RINGCALL_ZIP, top + "README.txt"});
  // An empty guide would pass the line-end loop below without a single check.
  ASSERT_GT(guide.size(), 1000u);
  for (std::size_t at = guide.find('\n'); at != std::string::npos; at = guide.find('\n', at + 1)) {
    // The test for at > 0 comes first because a guide that begins with a line feed has no byte
    // before it.
    ASSERT_TRUE(at > 0 && guide[at - 1] == '\r') << "a line end without CR at byte " << at;
  }
  EXPECT_NE(guide.find("korlu"), std::string::npos);
  EXPECT_EQ(guide.find("## "), std::string::npos) << "heading marks left in the guide";
  for (const std::string& line : Lines(guide)) {
    EXPECT_NE(line, "For developers") << "the developers' part is not for players";
  }
}

// Each program is one .exe that needs only the DLLs every Windows has, and
// the five are GUI programs (a double-click opens no console window).
TEST(WindowsZip, ProgramsNeedNoDllBesideThem) {
  if (std::string(RINGCALL_CROSS_OBJDUMP).empty()) GTEST_SKIP() << "no mingw-w64 toolchain: no Windows release made";
  std::vector<std::string> programs = kPrograms;
  programs.push_back("simulate");
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const std::string exe = std::string(RINGCALL_UNPACKED) + "/" + program + ".exe";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    const std::string headers = OutputOf({RINGCALL_CROSS_OBJDUMP, "-p", exe});
    for (const std::string& line : Lines(headers)) {
      const std::size_t at = line.find("DLL Name: ");
      if (at == std::string::npos) continue;
      // "DLL Name: " is 10 characters long, so what follows is the bare file name.
      std::string dll = line.substr(at + 10);
      // Lower case lets "SDL2.dll" match "sdl2" below. The cast to unsigned char is needed because
      // tolower is undefined for negative values other than EOF.
      for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (const char* own : {"sdl2", "libstdc++", "libgcc", "libwinpthread"}) {
        EXPECT_EQ(dll.find(own), std::string::npos) << "needs " << dll;
      }
    }
    // "simulate" is the one expected to be a console program.
    const bool gui = program != "simulate";
    EXPECT_NE(headers.find(gui ? "(Windows GUI)" : "(Windows CUI)"), std::string::npos) << headers.substr(0, 2000);
  }
}

TEST(DebianPackage, HoldsTheProgramsEverySoundLaunchersAndDesktopEntries) {
  if (std::string(RINGCALL_DPKG).empty()) GTEST_SKIP() << "dpkg is not installed: no Debian package made";
  ASSERT_TRUE(fs::exists(RINGCALL_DEB)) << RINGCALL_DEB;
  std::set<std::string> files;
  std::set<std::string> links;  // "path -> target"
  for (const std::string& line : Lines(OutputOf({"dpkg-deb", "-c", RINGCALL_DEB}))) {
    const std::size_t at = line.find(" ./");
    if (at == std::string::npos) continue;
    // Skips the space and the dot but keeps the slash: " ./usr/lib/ringcall/korlu" becomes
    // "/usr/lib/ringcall/korlu". The listing's first letter is the entry's type, "l" for a
    // symbolic link. Folders land among the files, which does no harm as Missing ignores extras.
    const std::string entry = line.substr(at + 2);
    (line[0] == 'l' ? links : files).insert(entry);
  }
  std::set<std::string> wanted;
  for (const std::string& name : CatalogueSounds()) wanted.insert("/usr/lib/ringcall/" + name);
  for (const std::string& program : kPrograms) {
    wanted.insert("/usr/lib/ringcall/" + program);
    wanted.insert("/usr/share/applications/ringcall-" + program + ".desktop");
  }
  EXPECT_EQ(Missing(wanted, files), "");
  std::set<std::string> wanted_links;
  for (const std::string& program : kPrograms) {
    // The target is relative, so from /usr/bin it leads to /usr/lib/ringcall within whatever root
    // the package is unpacked into. Path and target are compared as one string, so a link to the
    // wrong place counts as missing.
    wanted_links.insert("/usr/bin/ringcall-" + program + " -> ../lib/ringcall/" + program);
  }
  EXPECT_EQ(Missing(wanted_links, links), "");

  const std::string depends = OutputOf({"dpkg-deb", "-f", RINGCALL_DEB, "Depends"});
  EXPECT_NE(depends.find("libsdl2-2.0-0"), std::string::npos) << depends;
  // The whole field must match, so a Debian revision added to the version would fail here.
  EXPECT_EQ(OutputOf({"dpkg-deb", "-f", RINGCALL_DEB, "Version"}), kVersion + "\n");
}

}  // namespace
}  // namespace ringcall::testing
