// The committed corpus of the sound loader (WAV and Ogg Vorbis), loaded with
// the ordinary build: every malformed file is refused with a clear reason,
// every valid seed loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "runtime/audio/sound_loader.h"
#include "tests/support/sound_folder.h"

namespace ringcall {
namespace {

namespace fs = std::filesystem;

// The folder comes from a build macro that must expand to a string constant. A file's name prefix
// decides how it is used: "bad-" files must be refused and "good-" files must load, while a file
// with any other prefix is picked up by neither corpus test.
constexpr const char* kCorpus = RINGCALL_SOUND_CORPUS;

// Binary mode keeps every byte as stored, with no line-end translation. A file that cannot be
// opened yields an empty vector rather than an error.
std::vector<std::uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks only at the top level of the corpus folder. If the folder does not exist, the iterator
// throws and the calling test fails.
std::vector<fs::path> CorpusFiles(const std::string& prefix) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(kCorpus)) {
    // Searching backwards from position 0 can match only at the start of the name, so "bad-"
    // accepts "bad-empty.wav" but not "not-bad.wav".
    if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path());
  }
  // Directory iteration has no specified order; sorting keeps the order of failures the same from
  // run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// The reason given for the malformed files whose cause the loader names itself
// (the rest come from SDL's WAV reader, prefixed "malformed WAV data").
const std::map<std::string, std::string> kReasons = {
    {"bad-empty.wav", "file too short for a WAV header"},
    {"bad-truncated-header.wav", "file too short for a WAV header"},
    {"bad-not-riff.wav", "not a RIFF WAVE file"},
    {"bad-truncated-fmt.wav", "format chunk runs past the end of the file"},
    {"bad-fmt-too-short.wav", "format chunk too short"},
    {"bad-no-data.wav", "no data chunk"},
    {"bad-zero-channels.wav", "zero channels"},
    {"bad-six-channels.wav", "only mono and stereo"},
    {"bad-zero-rate.wav", "sample rate out of range"},
    {"bad-absurd-rate.wav", "sample rate out of range"},
    {"bad-zero-block-align.wav", "block align of zero"},
    {"bad-data-past-end.wav", "data chunk runs past the end of the file"},
    {"bad-absurd-data-size.wav", "data chunk runs past the end of the file"},
    {"bad-absurd-fmt-size.wav", "format chunk runs past the end of the file"},
    {"bad-empty-data.wav", "no sound data"},
    {"bad-float-nan.wav", "not numbers"},
    {"bad-float-infinite.wav", "not numbers"},
    {"bad-float-absurd.wav", "beyond 60 dB"},
    {"bad-empty.ogg", "an empty file"},
    {"bad-cut-in-a-page.ogg", "the file is cut short: its last page runs past the end"},
    {"bad-last-page-lost.ogg", "the stream's last page is missing"},
    {"bad-checksum.ogg", "a page's checksum does not match its data"},
    {"bad-too-long.ogg", "sound too long"},
    {"bad-no-length.ogg", "the last page gives no length"},
    {"bad-less-than-it-says.ogg", "frames where its last page says"},
    {"bad-three-channels.ogg", "only mono and stereo"},
    {"bad-zero-rate.ogg", "sample rate out of range"},
    {"bad-opus.ogg", "an Ogg Opus file"},
    {"bad-comment-count.ogg", "the comment header's lengths do not fit it"},
    {"bad-vendor-length.ogg", "the comment header's lengths do not fit it"},
    {"bad-two-streams.ogg", "more than one stream"},
    {"bad-not-ogg.ogg", "not an Ogg file"},
};

// Each file must throw SoundFileError; another exception type is not caught here and fails the
// test. Files without an entry in kReasons get only the general checks on the message.
TEST(SoundCorpus, MalformedFilesAreRefusedWithAReason) {
  const std::vector<fs::path> bad = CorpusFiles("bad-");
  // A minimum count stops the test from passing on an empty or mostly missing corpus, where the
  // loop would check little or nothing.
  ASSERT_GE(bad.size(), 40u);
  for (const fs::path& path : bad) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    try {
      DecodeSound(Bytes(path), path.string());
      ADD_FAILURE() << "loaded";
    } catch (const SoundFileError& e) {
      const std::string reason = e.what();
      EXPECT_GT(reason.size(), 8u);
      EXPECT_EQ(reason.find('\n'), std::string::npos);
      if (const auto expected = kReasons.find(name); expected != kReasons.end()) {
        // A substring match leaves the loader free to put details around the expected words.
        EXPECT_NE(reason.find(expected->second), std::string::npos) << reason;
      }
    }
  }
}

TEST(SoundCorpus, ValidSeedsLoad) {
  const std::vector<fs::path> good = CorpusFiles("good-");
  ASSERT_GE(good.size(), 9u);
  for (const fs::path& path : good) {
    SCOPED_TRACE(path.filename().string());
    // Goes through the path-based entry point, whereas the malformed files are read here and
    // passed to DecodeSound as bytes.
    const std::shared_ptr<const SoundData> sound = LoadSoundFile(path.string());
    EXPECT_TRUE(sound->channels == 1 || sound->channels == 2);
    EXPECT_GT(sound->frames, 0);
    // A frame holds one sample per channel, so 100 stereo frames need exactly 200 samples.
    EXPECT_EQ(sound->samples.size(), static_cast<std::size_t>(sound->frames * sound->channels));
    // A NaN fails this comparison too. ASSERT leaves the test at the first bad sample instead of
    // reporting thousands.
    for (const float x : sound->samples) ASSERT_LE(std::fabs(x), 1.0f);
  }
}

TEST(SoundCorpus, FilesThatCannotBeReadSayWhy) {
  testing::SoundFolder folder;
  const std::string missing = folder.PathOf("missing.wav");
  const std::string a_folder = folder.PathOf("bell.wav");
  // The folder carries a sound file's name, so the refusal has to come from what the path is, not
  // from its extension.
  fs::create_directory(a_folder);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {{missing, "file not found"}, {a_folder, "a folder, not a sound file"}};
  for (const auto& c : cases) {
    try {
      LoadSoundFile(c.path);
      ADD_FAILURE() << c.path << " loaded";
    } catch (const SoundFileError& e) {
      // Compared whole, unlike the corpus reasons, so the message may not contain the path or any
      // other addition.
      EXPECT_EQ(std::string(e.what()), c.reason) << c.path;
    }
  }
}

}  // namespace
}  // namespace ringcall
