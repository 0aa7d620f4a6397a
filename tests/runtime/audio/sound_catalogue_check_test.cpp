// The start-up check of a program's sound catalogue: every file that the
// loader would refuse is found from its headers alone, all in one report.
#include "runtime/audio/sound_catalogue_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/audio/sound_loader.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

struct FileCase {
  const char* name;                 // as the program names it
  std::vector<std::uint8_t> bytes;  // empty: not written at all (unless `file` says otherwise)
  const char* reason;               // "" when the file is fine
  std::uint64_t grown_to = 0;       // when not 0: the file is made this long with zeros (silence)
  const char* file = nullptr;       // the file written, when not `name`: the Ogg Vorbis file of its stem
};

TEST(CheckSoundFiles, FindsWhatTheLoaderWouldRefuseFromHeadersAlone) {
  const std::vector<std::uint8_t> good = ToneWav({.ms = 50});
  // The tone's header: RIFF(12) fmt chunk at 12 (8 + 16 bytes), data chunk header at 36.
  std::vector<std::uint8_t> cut = good;
  cut.resize(cut.size() - 10);
  // A 16-bit mono file at 22050 Hz whose data chunk holds one sample more than a sound may.
  const std::uint32_t long_data = static_cast<std::uint32_t>(kMaxSoundSamples + 1) * 2;
  const auto le32 = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  const std::vector<std::uint8_t> long_head =
      Patched(Patched(std::vector<std::uint8_t>(good.begin(), good.begin() + 44), 4, le32(36 + long_data)), 40,
              le32(long_data));
  // An Ogg Vorbis tone as the pack's encoder makes it: a short sound fits on
  // one page after the three headers' pages.
  const std::vector<std::uint8_t> ogg = ToneOgg({.ms = 50});
  const std::vector<std::size_t> pages = OggPageStarts(ogg);
  const std::vector<std::uint8_t> ogg_cut(ogg.begin(), ogg.end() - 10);
  const std::vector<std::uint8_t> ogg_no_end(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(pages.back()));
  std::vector<std::uint8_t> ogg_damaged = ogg;
  ogg_damaged[ogg.size() - 5] ^= 0x10;  // in the sound, on the last page
  // The last page's granule position: one frame more than a sound may hold at 22050 Hz mono.
  std::vector<std::uint8_t> ogg_long =
      Patched(ogg, pages.back() + 6, le32(static_cast<std::uint32_t>(kMaxSoundSamples + 1)));
  MendOggChecksums(ogg_long);
  const FileCase cases[] = {
      {"good.wav", good, ""},
      {"missing.wav", {}, "file not found"},
      {"short.wav", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A'}, "file too short for a WAV header"},
      {"text.wav", Patched(good, 0, {'N', 'O', 'P', 'E'}), "not a RIFF WAVE file"},
      {"cut.wav", cut, "data chunk runs past the end of the file"},
      {"three_channels.wav", Patched(good, 22, {3, 0}), "only mono and stereo sounds are supported"},
      {"no_data.wav", std::vector<std::uint8_t>(good.begin(), good.begin() + 36), "no data chunk"},
      {"no_format.wav", Patched(good, 12, {'j', 'u', 'n', 'k'}), "data chunk before the format chunk"},
      {"long.wav", long_head,
       "sound too long: 1307 seconds, longer than the 1306 seconds a sound may last at 22050 Hz mono",
       44 + std::uint64_t{long_data}},
      // The compressed files, found under the same names, listed with the WAV files.
      {"packed.wav", ogg, "", 0, "packed.ogg"},
      {"ogg_empty.wav", {}, "an empty file", 0, "ogg_empty.ogg"},
      {"ogg_cut.wav", ogg_cut, "the file is cut short: its last page runs past the end", 0, "ogg_cut.ogg"},
      {"ogg_no_end.wav", ogg_no_end, "the file is cut short: the stream's last page is missing", 0, "ogg_no_end.ogg"},
      {"ogg_damaged.wav", ogg_damaged, "damaged: a page's checksum does not match its data", 0, "ogg_damaged.ogg"},
      {"ogg_long.wav", ogg_long,
       "sound too long: 1307 seconds, longer than the 1306 seconds a sound may last at 22050 Hz mono", 0,
       "ogg_long.ogg"},
      {"ogg_text.wav", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'}, "not an Ogg file", 0, "ogg_text.ogg"},
  };
  SoundFolder folder;
  std::vector<std::string> names;
  for (const FileCase& c : cases) {
    const char* file = c.file != nullptr ? c.file : c.name;
    if (!c.bytes.empty() || c.file != nullptr) folder.AddFile(file, c.bytes);
    if (c.grown_to != 0) std::filesystem::resize_file(folder.PathOf(file), c.grown_to);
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
      LoadSoundFile(folder.PathOf(c.name));
    } catch (const SoundFileError& e) {
      loader_reason = e.what();
    }
    EXPECT_EQ(loader_reason, c.reason);
    if (*c.reason == '\0') continue;
    ASSERT_LT(next, problems.size());
    EXPECT_EQ(problems[next].path, folder.PathOf(c.file != nullptr ? c.file : c.name));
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
