// The start-up check of a program's sound catalogue: every file that the
// loader would refuse is found from its headers alone, all in one report.
#include "runtime/sound_catalogue_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/wav_loader.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

struct FileCase {
  const char* name;
  std::vector<std::uint8_t> bytes;  // empty: not written at all
  const char* reason;               // "" when the file is fine
};

TEST(CheckSoundFiles, FindsWhatTheLoaderWouldRefuseFromHeadersAlone) {
  const std::vector<std::uint8_t> good = ToneWav({.ms = 50});
  // The tone's header: RIFF(12) fmt chunk at 12 (8 + 16 bytes), data chunk header at 36.
  std::vector<std::uint8_t> cut = good;
  cut.resize(cut.size() - 10);
  const FileCase cases[] = {
      {"good.wav", good, ""},
      {"missing.wav", {}, "file not found"},
      {"short.wav", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A'}, "file too short for a WAV header"},
      {"text.wav", Patched(good, 0, {'N', 'O', 'P', 'E'}), "not a RIFF WAVE file"},
      {"cut.wav", cut, "data chunk runs past the end of the file"},
      {"three_channels.wav", Patched(good, 22, {3, 0}), "only mono and stereo sounds are supported"},
      {"no_data.wav", std::vector<std::uint8_t>(good.begin(), good.begin() + 36), "no data chunk"},
      {"no_format.wav", Patched(good, 12, {'j', 'u', 'n', 'k'}), "data chunk before the format chunk"},
  };
  SoundFolder folder;
  std::vector<std::string> names;
  for (const FileCase& c : cases) {
    if (!c.bytes.empty()) folder.AddFile(c.name, c.bytes);
    names.push_back(c.name);
  }
  std::filesystem::create_directory(folder.PathOf("folder.wav"));
  names.push_back("folder.wav");

  const std::vector<SoundFileProblem> problems = CheckSoundFiles(folder.path(), names);
  std::size_t next = 0;
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The check agrees with the loader, which reads and decodes the whole file.
    std::string loader_reason;
    try {
      LoadWavFile(folder.PathOf(c.name));
    } catch (const WavError& e) {
      loader_reason = e.what();
    }
    EXPECT_EQ(loader_reason, c.reason);
    if (*c.reason == '\0') continue;
    ASSERT_LT(next, problems.size());
    EXPECT_EQ(problems[next].path, folder.PathOf(c.name));
    EXPECT_EQ(problems[next].reason, c.reason);
    ++next;
  }
  ASSERT_EQ(problems.size(), next + 1);
  EXPECT_EQ(problems[next].reason, "a folder, not a sound file");
}

TEST(CheckSoundFiles, OneReportNamesEveryFile) {
  EXPECT_EQ(DescribeSoundFileProblems({{"/p/a.wav", "file not found"}}),
            "cannot load sound file /p/a.wav: file not found");
  EXPECT_EQ(DescribeSoundFileProblems({{"/p/a.wav", "file not found"}, {"/p/b.wav", "not a RIFF WAVE file"}}),
            "cannot load 2 sound files: /p/a.wav: file not found; /p/b.wav: not a RIFF WAVE file");
}

}  // namespace
}  // namespace ringcall::testing
