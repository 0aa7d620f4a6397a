// The one source of truth for sound names: the programs' own catalogues. The
// manifest must hold exactly the names that some program can load.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "apps/programs.h"
#include "tools/soundpack/manifest.h"

namespace ringcall::soundpack {
namespace {

// Reads the manifest afresh on each call. The set gives quick lookups and a sorted order, so
// failure messages list names alphabetically.
std::set<std::string> ManifestNames() {
  const Manifest m = LoadManifest(RINGCALL_SOUND_MANIFEST);
  const std::vector<std::string> names = m.FileNames();
  return {names.begin(), names.end()};
}

// Puts a space before every name but the first: {a.wav, b.wav} gives "a.wav b.wav", and an empty
// set gives "".
std::string Join(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

class ProgramCatalogue : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgramCatalogue, EverySoundTheProgramLoadsIsInTheManifest) {
  const ProgramInfo* program = FindProgram(GetParam());
  // Must be fatal, because the loop below dereferences the pointer.
  ASSERT_NE(program, nullptr);
  const std::set<std::string> manifest = ManifestNames();
  // Gathered first, so that one failure names every missing sound.
  std::set<std::string> missing;
  for (const std::string& name : program->sounds()) {
    if (!manifest.count(name)) missing.insert(name);
  }
  EXPECT_TRUE(missing.empty()) << GetParam() << " loads sounds the pack does not make: " << Join(missing);
}

// Each value is both the key for FindProgram and the test's name suffix, so it must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramCatalogue,
                         ::testing::Values("korlu", "vennor", "draxil", "korlusounds", "duophon"),
                         [](const auto& info) { return info.param; });

TEST(SoundCatalogue, ManifestHoldsNoSoundThatNoProgramLoads) {
  // The union over all programs, since one program listing a sound is enough to justify its entry.
  std::set<std::string> loadable;
  for (const ProgramInfo& program : AllPrograms()) {
    for (const std::string& name : program.sounds()) loadable.insert(name);
  }
  std::set<std::string> unused;
  for (const std::string& name : ManifestNames()) {
    if (!loadable.count(name)) unused.insert(name);
  }
  EXPECT_TRUE(unused.empty()) << unused.size()
                              << " manifest entries that no program's catalogue lists: " << Join(unused);
}

}  // namespace
}  // namespace ringcall::soundpack
