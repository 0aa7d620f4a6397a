// The sound loader: every WAV encoding it accepts decodes to the expected
// frames and rate; Ogg Vorbis decodes to what the reference decoder gives; a
// name finds its WAV file first, then its Ogg Vorbis file; every malformed
// file is refused with a reason a player can report.
#include "runtime/audio/sound_loader.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/sound_folder.h"

namespace ringcall {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `bytes` bytes of `v`, lowest first, as WAV files store numbers. Higher bits are
// dropped, so a negative int cast to unsigned comes out in two's complement: -16384 in 2 bytes is
// 00 C0.
void Put(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Reads exactly four characters, so a shorter tag needs its trailing space, as in "fmt " and "AVI
// ".
void PutTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// One RIFF chunk; `declared` overrides the size written in its header.
struct Chunk {
  const char* tag;
  Bytes body;
  // A value here changes only the header, never the bytes that follow, so a chunk can claim more
  // data than it has.
  std::optional<std::uint32_t> declared;
};

// The outer size counts the form tag and all chunks but not its own 8 bytes. A 16-byte format
// chunk and 8 bytes of data give 4 + 24 + 16 = 44, in a file of 52 bytes.
Bytes Riff(const std::vector<Chunk>& chunks, const char* form = "WAVE") {
  Bytes body;
  PutTag(body, form);
  for (const Chunk& c : chunks) {
    PutTag(body, c.tag);
    Put(body, c.declared.value_or(static_cast<std::uint32_t>(c.body.size())), 4);
    body.insert(body.end(), c.body.begin(), c.body.end());
    // Chunks start at even offsets. The pad byte is not part of the chunk's own size: a 3-byte
    // body says 3 but takes 4, and without the pad the next header would be one byte off.
    if (c.body.size() % 2 != 0) body.push_back(0);
  }
  Bytes out;
  PutTag(out, "RIFF");
  Put(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

struct Format {
  std::uint16_t tag;  // 1 PCM, 2 MS ADPCM, 3 float, 6 A-law, 7 mu-law, 0x11 IMA ADPCM, 0xFFFE extensible
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  // The division is in whole bytes: 4-bit mono would give 1 * 4 / 8 = 0, so the ADPCM formats pass
  // their block size themselves.
  std::optional<std::uint16_t> block_align;  // default: channels * bits / 8
  Bytes extension;                           // cbSize and what follows, when present
};

Format Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
           std::optional<std::uint16_t> block_align = std::nullopt, Bytes extension = {}) {
  return Format{tag, channels, rate, bits, block_align, std::move(extension)};
}
// 16-bit PCM, mono, 22050 Hz.
const Format kPlain = Fmt(1, 1, 22050, 16);

// The body is the 16 bytes common to all encodings, then the extension if there is one. The values
// go in unchecked, so that impossible formats can be written too.
Chunk FmtChunk(const Format& f) {
  const std::uint16_t align = f.block_align.value_or(static_cast<std::uint16_t>(f.channels * f.bits / 8));
  Bytes b;
  Put(b, f.tag, 2);
  Put(b, f.channels, 2);
  Put(b, f.rate, 4);
  // Bytes per second. The product is unsigned and wraps for the absurd rate 0xFFFFFFFF, which is
  // defined behaviour and harmless here.
  Put(b, f.rate * align, 4);
  Put(b, align, 2);
  Put(b, f.bits, 2);
  b.insert(b.end(), f.extension.begin(), f.extension.end());
  return {"fmt ", b, std::nullopt};
}

Bytes Samples16(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) Put(b, static_cast<std::uint32_t>(v), 2);
  return b;
}
// Takes 24-bit patterns rather than signed values: 0xC00000 stands for -0x400000, which is -0.5 of
// full scale.
Bytes Samples24(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) Put(b, static_cast<std::uint32_t>(v), 3);
  return b;
}
// The 64-bit parameter holds both signed values and -0x80000000LL without overflow; the cast then
// keeps the low 32 bits.
Bytes Samples32(std::initializer_list<std::int64_t> values) {
  Bytes b;
  for (std::int64_t v : values) Put(b, static_cast<std::uint32_t>(v), 4);
  return b;
}
Bytes Floats(std::initializer_list<float> values) {
  Bytes b;
  for (float v : values) {
    // The float's bit pattern is copied into an integer, so that Put can write it lowest byte
    // first like every other number.
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    Put(b, u, 4);
  }
  return b;
}

Bytes Wav(const Format& f, const Bytes& data) { return Riff({FmtChunk(f), {"data", data, std::nullopt}}); }

// IMA ADPCM: per channel a header (first sample, step index 0), then nibbles of
// 0, which at step index 0 leave the sample where it is. 8 * groups + 1 frames.
Bytes ImaAdpcm(std::uint32_t rate, std::initializer_list<int> first, int groups) {
  const auto channels = static_cast<std::uint16_t>(first.size());
  Bytes data;
  for (int s : first) {
    Put(data, static_cast<std::uint32_t>(s), 2);
    data.push_back(0);  // step index
    data.push_back(0);  // reserved
  }
  // A group is 4 bytes for each channel, 8 nibbles, so 8 frames. Stereo with 2 groups adds 4 * 2 *
  // 2 = 16 bytes to the 8 bytes of headers.
  data.resize(data.size() + static_cast<std::size_t>(4 * channels * groups), 0);
  // The whole data chunk is a single block, so the block align is its full size, 24 bytes in the
  // stereo example.
  Format f = Fmt(0x11, channels, rate, 4, static_cast<std::uint16_t>(data.size()));
  Put(f.extension, 2, 2);                                           // cbSize
  // The header's own sample is the first frame, hence the 1: two groups hold 8 * 2 + 1 = 17
  // frames.
  Put(f.extension, static_cast<std::uint32_t>(8 * groups + 1), 2);  // samples per block
  return Wav(f, data);
}

// MS ADPCM, mono: a header with predictor 0 (coefficients 256, 0) and the two
// first samples (the later one written first), then nibbles of 0, which repeat
// the later sample. 2 * data_bytes + 2 frames.
Bytes MsAdpcm(std::uint32_t rate, int first, int second, int data_bytes) {
  Bytes data;
  data.push_back(0);  // predictor
  // Each nibble is multiplied by delta before it is added, so with nibbles of 0 this value has no
  // effect on the decoded samples.
  Put(data, 16, 2);   // delta
  // The later sample comes first in the header but is played second. With 8192 as `first` and
  // 16384 as `second`, the output is 0.25, then 0.5 to the end.
  Put(data, static_cast<std::uint32_t>(second), 2);
  Put(data, static_cast<std::uint32_t>(first), 2);
  data.resize(data.size() + static_cast<std::size_t>(data_bytes), 0);
  Format f = Fmt(2, 1, rate, 4, static_cast<std::uint16_t>(data.size()));
  // The bytes that follow in the extension: 2 for samples per block, 2 for the pair count and 7
  // pairs of 4 bytes, together 32. The three must change together.
  Put(f.extension, 32, 2);                                              // cbSize
  Put(f.extension, static_cast<std::uint32_t>(2 * data_bytes + 2), 2);  // samples per block
  Put(f.extension, 7, 2);                                               // coefficient pairs
  for (int c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) {
    Put(f.extension, static_cast<std::uint32_t>(c), 2);
  }
  return Wav(f, data);
}

Bytes Extensible24(std::uint32_t rate, std::initializer_list<int> samples) {
  Format f = Fmt(0xFFFE, 2, rate, 24);
  // Counts the rest of the extension: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
  Put(f.extension, 22, 2);  // cbSize
  Put(f.extension, 24, 2);  // valid bits
  Put(f.extension, 3, 4);   // front left and right
  const std::uint8_t pcm_guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  for (std::uint8_t b : pcm_guid) f.extension.push_back(b);
  return Wav(f, Samples24(samples));
}

// The result is interleaved like SoundData's samples: 17 frames of {0.5, -0.25} make 34 values.
std::vector<float> Constant(std::size_t frames, std::initializer_list<float> frame) {
  std::vector<float> out;
  for (std::size_t i = 0; i < frames; ++i) out.insert(out.end(), frame);
  return out;
}

TEST(WavLoader, DecodesEveryAcceptedEncoding) {
  // One step of a 16-bit sample, for the encodings whose decoded values are given on the 16-bit
  // scale.
  constexpr float k16 = 1.0f / 32768;
  const struct {
    const char* name;
    Bytes file;
    int channels;
    int rate;
    std::vector<float> samples;  // interleaved
  } cases[] = {
      // clang-format off
      {"8-bit PCM, mono", Wav(Fmt(1, 1, 8000, 8), {0x80, 0xC0, 0x40, 0xFF, 0x00}), 1, 8000,
       {0.0f, 0.5f, -0.5f, 127.0f / 128, -1.0f}},
      {"16-bit PCM, stereo", Wav(Fmt(1, 2, 44100, 16), Samples16({0, 16384, -16384, 32767, -32768, 8192})),
       2, 44100, {0.0f, 0.5f, -0.5f, 32767 * k16, -1.0f, 0.25f}},
      {"24-bit PCM, mono", Wav(Fmt(1, 1, 48000, 24), Samples24({0x400000, 0xC00000, 0x7FFFFF, 0x800000})), 1,
       48000, {0.5f, -0.5f, 8388607.0f / 8388608, -1.0f}},
      {"24-bit PCM, extensible header", Extensible24(96000, {0x200000, 0xE00000}), 2, 96000, {0.25f, -0.25f}},
      {"32-bit PCM, stereo",
       Wav(Fmt(1, 2, 22050, 32), Samples32({0x40000000, -0x40000000, 0x7FFFFFFF, -0x80000000LL})),
       2, 22050, {0.5f, -0.5f, 8388607.0f / 8388608, -1.0f}},
      {"32-bit float, mono", Wav(Fmt(3, 1, 96000, 32), Floats({0.25f, -0.75f, 1.0f, 0.0f})), 1,
       96000, {0.25f, -0.75f, 1.0f, 0.0f}},
      {"mu-law, mono", Wav(Fmt(7, 1, 8000, 8), {0xFF, 0x80, 0x00, 0xF0}), 1, 8000,
       {0.0f, 32124 * k16, -32124 * k16, 120 * k16}},
      {"A-law, stereo", Wav(Fmt(6, 2, 16000, 8), {0xD5, 0x55, 0xAA, 0x2A}), 2, 16000,
       {8 * k16, -8 * k16, 32256 * k16, -32256 * k16}},
      {"IMA ADPCM, stereo", ImaAdpcm(22050, {16384, -8192}, 2), 2, 22050, Constant(17, {0.5f, -0.25f})},
      {"IMA ADPCM, mono", ImaAdpcm(11025, {-16384}, 1), 1, 11025, Constant(9, {-0.5f})},
      {"MS ADPCM, mono", MsAdpcm(11025, 8192, 16384, 4), 1, 11025,
       {0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {"16-bit PCM after other chunks, one of odd size",
       Riff({{"LIST", {'a', 'b', 'c'}, std::nullopt}, FmtChunk(Fmt(1, 1, 32000, 16)), {"junk", Bytes(6, 0xEE), std::nullopt},
             {"data", Samples16({-8192, 8192}), std::nullopt}}),
       1, 32000, {-0.25f, 0.25f}},
      // clang-format on
  };
  for (const auto& c : cases) {
    std::shared_ptr<const SoundData> sound;
    try {
      sound = DecodeWav(c.file);
    } catch (const SoundFileError& e) {
      // A refused file counts as a failure of its own case only; the remaining encodings are still
      // tried.
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    EXPECT_EQ(sound->channels, c.channels) << c.name;
    EXPECT_EQ(sound->rate, c.rate) << c.name;
    EXPECT_EQ(sound->frames, static_cast<std::int64_t>(c.samples.size()) / c.channels) << c.name;
    // Stops the test on a mismatch, because the loop below indexes both vectors by the expected
    // size.
    ASSERT_EQ(sound->samples.size(), c.samples.size()) << c.name;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      // The tolerance lies between a 24-bit step (1.2e-7) and a 16-bit step (3.1e-5), so a 24-bit
      // sample cut down to 16 bits on the way would be noticed at 0x7FFFFF.
      EXPECT_NEAR(sound->samples[i], c.samples[i], 1e-6) << c.name << ", sample " << i;
    }
  }
}

TEST(WavLoader, RefusesMalformedFilesWithAClearReason) {
  // 52 bytes: the RIFF header ends at 12, the format chunk at 36 and the data chunk's header at
  // 44. Cuts at 10, 30 and 49 bytes therefore fall in three different parts.
  const Bytes good = Wav(kPlain, Samples16({1, 2, 3, 4}));
  const auto with_fmt = [](const Format& f) { return Wav(f, Samples16({1, 2, 3, 4})); };
  const auto first = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
  // The bare 16 bytes of a valid format chunk, for cases that declare a false size for it or keep
  // only 14 of them.
  const Bytes fmt_chunk = FmtChunk(kPlain).body;
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty file", {}, "file too short for a WAV header"},
      {"cut inside the RIFF header", first(10), "file too short for a WAV header"},
      {"cut inside the format chunk", first(30), "format chunk runs past the end of the file"},
      {"cut inside the data", first(good.size() - 3), "data chunk runs past the end of the file"},
      {"not a WAV at all", Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 'x', 'y', 'z', 0}, "not a RIFF WAVE file"},
      {"a RIFF file of another form", Riff({FmtChunk(kPlain)}, "AVI "), "not a RIFF WAVE file"},
      {"zero channels", with_fmt(Fmt(1, 0, 22050, 16, 2)), "format chunk declares zero channels"},
      {"six channels", with_fmt(Fmt(1, 6, 22050, 16)), "only mono and stereo sounds are supported"},
      {"sample rate 0", with_fmt(Fmt(1, 1, 0, 16)), "sample rate out of range"},
      {"absurd sample rate", with_fmt(Fmt(1, 1, 0xFFFFFFFFu, 16)), "sample rate out of range"},
      {"block align 0", with_fmt(Fmt(1, 1, 22050, 16, 0)), "format chunk declares a block align of zero"},
      {"odd block align", with_fmt(Fmt(1, 1, 22050, 16, 3)), "Unsupported block alignment"},
      {"12-bit PCM", with_fmt(Fmt(1, 1, 22050, 12)), "12-bit PCM format not supported"},
      {"absurd data size", Riff({FmtChunk(kPlain), {"data", Samples16({1}), 0xFFFFFFF0u}}),
       "data chunk runs past the end of the file"},
      {"absurd format size", Riff({{"fmt ", fmt_chunk, 0x7FFFFFF0u}, {"data", Samples16({1}), std::nullopt}}),
       "format chunk runs past the end of the file"},
      {"absurd size of another chunk", Riff({{"LIST", Bytes(4, 0), 0xFFFFFFFFu}, FmtChunk(kPlain)}),
       "a chunk runs past the end of the file"},
      {"format chunk too short",
       Riff({{"fmt ", Bytes(fmt_chunk.begin(), fmt_chunk.begin() + 14), std::nullopt},
             {"data", Samples16({1}), std::nullopt}}),
       "format chunk too short"},
      {"data before format", Riff({{"data", Samples16({1}), std::nullopt}, FmtChunk(kPlain)}),
       "data chunk before the format chunk"},
      {"no data chunk", Riff({FmtChunk(kPlain)}), "no data chunk"},
      {"no format chunk", Riff({{"LIST", Bytes(4, 0), std::nullopt}}), "no format chunk"},
      {"an empty data chunk", Wav(Fmt(1, 2, 44100, 16), {}), "no sound data"},
      {"data not a whole number of frames", Wav(Fmt(1, 2, 22050, 16), Samples16({1, 2, 3})), "Truncated data chunk"},
      {"unknown encoding", with_fmt(Fmt(0x31, 1, 22050, 16)), "Unknown WAVE format tag"},
      {"IMA ADPCM with a block size not a multiple of 4", Wav(Fmt(0x11, 1, 22050, 4, 6, {2, 0, 5, 0}), Bytes(6, 0)),
       "Invalid IMA ADPCM block size"},
      {"longer than a sound may last", Wav(Fmt(1, 1, 8000, 8), Bytes(kMaxSoundSamples + 1, 0x80)),
       "sound too long: 3601 seconds, longer than the 3600 seconds a sound may last at 8000 Hz mono"},
  };
  for (const auto& c : cases) {
    try {
      DecodeWav(c.file);
      // Reached only when the decoder returned normally, which is wrong for every case in the
      // table.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const SoundFileError& e) {
      // Looks for the reason anywhere in the message, so a message may say more than the table
      // does.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.name << ": \"" << e.what() << "\" does not say \"" << c.reason << "\"";
    }
  }
}

// What a sound costs in memory follows from its decoded samples, whatever the
// encoding: the limit counts samples, known from the headers before decoding.
TEST(WavLoader, LimitsTheDecodedLengthOfASound) {
  // The data sizes below turn samples into bytes: 16 bits need kMax * 2, 32-bit floats kMax * 4,
  // and 4-bit ADPCM kMax / 2. One 16-bit stereo frame more is 4 bytes.
  constexpr std::uint64_t kMax = kMaxSoundSamples;
  const struct {
    const char* name;
    Format format;
    // Only a number given to the check. No data of this size is built, so the huge cases cost
    // nothing.
    std::uint64_t data_bytes;
    const char* problem;  // "" when the sound may be loaded
  } cases[] = {
      {"8-bit mono at the limit", Fmt(1, 1, 48000, 8), kMax, ""},
      {"8-bit mono a sample over it", Fmt(1, 1, 48000, 8), kMax + 1,
       "sound too long: 601 seconds, longer than the 600 seconds a sound may last at 48000 Hz mono"},
      {"16-bit stereo at the limit", Fmt(1, 2, 48000, 16), kMax * 2, ""},
      {"16-bit stereo a frame over it", Fmt(1, 2, 48000, 16), kMax * 2 + 4,
       "sound too long: 301 seconds, longer than the 300 seconds a sound may last at 48000 Hz stereo"},
      {"8-bit stereo: samples count, not frames", Fmt(1, 2, 48000, 8), kMax + 2, "sound too long"},
      {"32-bit float mono over it", Fmt(3, 1, 96000, 32), kMax * 4 + 4, "at 96000 Hz mono"},
      {"IMA ADPCM (4 bits a sample) at the limit", Fmt(0x11, 2, 44100, 4, 2048), kMax / 2, ""},
      {"IMA ADPCM over it", Fmt(0x11, 2, 44100, 4, 2048), kMax / 2 + 2048, "sound too long"},
      {"MS ADPCM over it", Fmt(2, 1, 22050, 4, 512), kMax / 2 + 512, "sound too long"},
      {"five times the pack's 50 s song, in stereo at 44.1 kHz", Fmt(1, 2, 44100, 16), 4ull * 44100 * 50 * 5, ""},
      {"the 200 MB 8-bit file that once took 2.8 GB", Fmt(1, 1, 22050, 8), 200ull << 20,
       "sound too long: 9511 seconds, longer than the 1306 seconds a sound may last at 22050 Hz mono"},
  };
  // The reported length is rounded up: 200 << 20 is 209715200 samples of 8-bit mono, 9510.9
  // seconds at 22050 Hz, and reads as 9511. The long stereo song passes with 44100 * 250 * 2 =
  // 22050000 samples.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The chunk is a temporary that lives until the end of this statement. That covers the call,
    // but a pointer to its body kept for later would dangle.
    const std::string problem = DecodedLengthProblem(FmtChunk(c.format).body.data(), c.data_bytes);
    // The empty case needs its own comparison, since searching for an empty string succeeds in any
    // text.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

TEST(WavLoader, ReportsFilesThatCannotBeReadWhole) {
  testing::SoundFolder folder;
  EXPECT_THROW(
      {
        try {
          LoadSoundFile(folder.PathOf("missing.wav"));
        } catch (const SoundFileError& e) {
          EXPECT_STREQ(e.what(), "file not found");
          // Thrown again so that EXPECT_THROW sees it. Without this the block would end normally
          // and the check would fail even with the right message.
          throw;
        }
      },
      SoundFileError);

  // A sparse file larger than any sound: refused before it is read.
  const std::string huge = folder.PathOf("huge.wav");
  // The temporary stream closes at the end of this statement, so the file exists with its one byte
  // before it is resized.
  std::ofstream(huge).put('R');
  // One byte over the limit, the smallest size that must be refused.
  std::filesystem::resize_file(huge, kMaxSoundFileBytes + 1);
  EXPECT_THROW(
      {
        try {
          LoadSoundFile(huge);
        } catch (const SoundFileError& e) {
          EXPECT_STREQ(e.what(), "file too large");
          throw;
        }
      },
      SoundFileError);

  folder.AddTone("tone.wav", testing::ToneSpec{.ms = 250, .rate = 44100, .channels = 2});
  const std::shared_ptr<const SoundData> tone = LoadSoundFile(folder.PathOf("tone.wav"));
  // Frames count once for all channels: 250 ms at 44100 Hz is 11025, although the stereo sound
  // holds 22050 samples.
  EXPECT_EQ(tone->frames, 11025);
  EXPECT_EQ(tone->channels, 2);
  EXPECT_EQ(tone->rate, 44100);
}

TEST(WavLoader, LoadsASoundDecodedAheadWithoutReadingItsFileAgain) {
  testing::SoundFolder folder;
  folder.AddTone("ahead.wav", testing::ToneSpec{.ms = 100, .rate = 22050, .channels = 1});
  const std::string ahead = folder.PathOf("ahead.wav");
  // Must come before the file is overwritten below, while there is still a tone to decode.
  DecodeAhead(ahead);
  // Damaged after the decode: the kept sound is what loads.
  std::ofstream(ahead, std::ios::trunc) << "not a sound";
  const std::shared_ptr<const SoundData> kept = LoadSoundFile(ahead);
  EXPECT_EQ(kept->frames, 2205);
  // Compares pointers: a second load shares the very same sound instead of making an equal copy.
  EXPECT_EQ(LoadSoundFile(ahead), kept);

  // A file that could not be decoded ahead still reports why when loaded, and
  // a good one put there later loads from the file.
  const std::string broken = folder.PathOf("broken.wav");
  std::ofstream(broken) << "RIFF";
  // The failure must stay silent here, as an exception would end the test. It shows only at the
  // load that follows.
  DecodeAhead(broken);
  EXPECT_THROW(LoadSoundFile(broken), SoundFileError);
  folder.AddTone("broken.wav", testing::ToneSpec{.ms = 50, .rate = 22050, .channels = 1});
  // 50 ms at 22050 Hz is 1102.5 frames, cut to 1102. It also shows that the earlier failure is not
  // remembered.
  EXPECT_EQ(LoadSoundFile(broken)->frames, 1102);
}

// libvorbisfile, the reference decoder, reading `bytes` from memory.
struct Memory {
  // Not owned: the vector must outlive the decoder that reads through this struct.
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};
std::size_t MemoryRead(void* out, std::size_t size, std::size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  // Never reads past the end, and `at` never exceeds the size. At the end this gives 0, which the
  // decoder takes as the end of the file.
  const std::size_t n = std::min(size * count, m->bytes->size() - m->at);
  std::memcpy(out, m->bytes->data() + m->at, n);
  m->at += n;
  return size == 0 ? 0 : n / size;
}

// Returns interleaved samples. If the stream cannot be opened, the result is empty and `channels`
// keeps the caller's value.
std::vector<float> ReferenceDecode(const std::vector<std::uint8_t>& bytes, int& channels) {
  Memory memory{&bytes};
  OggVorbis_File file;
  // Without a seek function libvorbisfile reads the stream straight through, and without a close
  // function it leaves the memory to the caller.
  const ov_callbacks callbacks{MemoryRead, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return {};
  channels = ov_info(&file, -1)->channels;
  std::vector<float> samples;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    // `pcm` points into the decoder's own buffers, one array per channel, and holds only until the
    // next call, so the frames are copied out at once.
    const long frames = ov_read_float(&file, &pcm, 4096, &section);
    // 0 is the end and a negative value an error. Both stop the loop, so an error shows up later
    // as a wrong number of samples.
    if (frames <= 0) break;
    for (long i = 0; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) samples.push_back(pcm[c][i]);
    }
  }
  ov_clear(&file);
  return samples;
}

// Both decoders get the same compressed bytes, so what the encoder loses does not matter: the
// samples are compared with each other, not with the original tone.
TEST(OggVorbisLoader, DecodesToTheSamplesOfTheReferenceDecoder) {
  const struct {
    testing::ToneSpec tone;
    double quality;
  } cases[] = {
      {{.ms = 1300, .rate = 22050, .channels = 1, .hz = 440}, 0.2},  // like the pack's effects
      {{.ms = 20, .rate = 22050, .channels = 1, .hz = 3000}, 0.0},   // shorter than one long block
      {{.ms = 700, .rate = 44100, .channels = 2, .hz = 1000}, 0.5},  // a player's own, in stereo
      {{.ms = 333, .rate = 48000, .channels = 1, .hz = 250}, -0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tone.rate) + " Hz, " + std::to_string(c.tone.channels) + " channels, " +
                 std::to_string(c.tone.ms) + " ms");
    const Bytes ogg = testing::ToneOgg(c.tone, c.quality);
    const std::shared_ptr<const SoundData> sound = DecodeSound(ogg);
    int channels = 0;
    const std::vector<float> reference = ReferenceDecode(ogg, channels);
    EXPECT_EQ(sound->channels, c.tone.channels);
    EXPECT_EQ(sound->rate, c.tone.rate);
    // Exactly the frames that were encoded, as many as the WAV file holds.
    EXPECT_EQ(sound->frames, DecodeWav(testing::ToneWav(c.tone))->frames);
    // Must hold before the loop, which indexes both vectors by the reference's size.
    ASSERT_EQ(sound->samples.size(), reference.size());
    float largest = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
      largest = std::max(largest, std::fabs(sound->samples[i] - reference[i]));
    // Two float decoders of the same stream: far under one step of 16 bits (3e-5).
    EXPECT_LT(largest, 3e-6f);
    EXPECT_FALSE(sound->doubled.empty());
  }
}

TEST(OggVorbisLoader, RefusesDamagedFilesWithAClearReason) {
  // 20 seconds, 441000 frames at 22050 Hz, long enough for the sound to need more than one page.
  const Bytes good = testing::ToneOgg({.ms = 20000});
  const std::vector<std::size_t> pages = testing::OggPageStarts(good);
  ASSERT_GE(pages.size(), 4u);  // identification; comments and setup; the sound, on two pages or more
  // Works on a copy, so the cases stay independent. Without mending, the checksum test is what
  // refuses the file; with mending, the change gets past it and reaches the later checks.
  const auto changed = [&](const std::function<void(Bytes&)>& change, bool mend) {
    Bytes bytes = good;
    change(bytes);
    if (mend) testing::MendOggChecksums(bytes);
    return bytes;
  };
  const auto set_granule = [&](std::uint64_t granule) {
    return changed(
        [&](Bytes& b) {
          // The granule position, the stream's length in frames, is 8 bytes at offset 6 of a page
          // header, lowest first. Set to 500000, it claims more than the 441000 frames present.
          for (int i = 0; i < 8; ++i)
            b[pages.back() + 6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(granule >> (8 * i));
        },
        true);
  };
  Bytes opus = good;
  opus.resize(pages[1]);
  // Leaves one page: a 27-byte header, one entry in its segment table and room for a 19-byte
  // packet.
  opus.resize(28 + 19);
  // The number of segments; the next byte is the length of that one segment and has to match the
  // packet copied in below.
  opus[26] = 1;
  opus[27] = 19;
  // The length is given outright because the packet contains zero bytes, at which a string copy
  // would stop.
  std::memcpy(opus.data() + 28, "OpusHead\x01\x01\x38\x01\x80\xbb\0\0\0\0\0", 19);
  testing::MendOggChecksums(opus);
  Bytes twice = good;
  // Copies from `good`, not from `twice`: a vector may not insert a range of itself. Each half is
  // a whole valid stream, so only the second one's presence is at fault.
  twice.insert(twice.end(), good.begin(), good.end());
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "an empty file"},
      {"cut in the middle of a page", Bytes(good.begin(), good.end() - 100),
       "the file is cut short: its last page runs past the end"},
      {"cut in a page header", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pages.back()) + 10),
       "the file is cut short in a page header"},
      {"its last page lost", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pages.back())),
       "the stream's last page is missing"},
      {"one bit changed in the sound", changed([&](Bytes& b) { b[b.size() - 30] ^= 1; }, false),
       "checksum does not match"},
      {"one bit changed in the setup header", changed([&](Bytes& b) { b[pages[1] + 200] ^= 1; }, false),
       "checksum does not match"},
      {"a page missing",
       changed(
           [&](Bytes& b) {
             // Takes out the first page of sound. The pages that remain keep valid checksums, so
             // the gap shows only in their sequence numbers and no mending is needed.
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(pages[2]),
                     b.begin() + static_cast<std::ptrdiff_t>(pages[3]));
           },
           false),
       "a page is missing"},
      {"two streams one after the other", twice, "more than one stream"},
      {"three channels", changed([&](Bytes& b) { b[28 + 11] = 3; }, true), "only mono and stereo sounds are supported"},
      {"Ogg Opus", opus, "an Ogg Opus file: only Ogg Vorbis is read"},
      {"not Ogg at all", Bytes{'O', 'g', 'g', 'S', 9, 9, 9}, "the file is cut short in a page header"},
      {"longer than a sound may be", set_granule(kMaxSoundSamples + 1),
       "sound too long: 1307 seconds, longer than the 1306 seconds a sound may last at 22050 Hz mono"},
      {"a length of minus one", set_granule(~std::uint64_t{0}), "the last page gives no length"},
      {"less sound than its last page says", set_granule(500000), "frames where its last page says 500000"},
      {"no sound at all", set_granule(0), "no sound data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeSound(c.bytes, "sound.ogg");
      ADD_FAILURE() << "decoded";
    } catch (const SoundFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // A stream that claims the longest sound allowed reserves its room but
  // writes only what it holds: refused without the memory ever being used.
  EXPECT_THROW(DecodeSound(set_granule(kMaxSoundSamples)), SoundFileError);
}

TEST(OggVorbisLoader, ANameIsItsWavFileFirstThenItsOggVorbisFile) {
  testing::SoundFolder folder;
  // The three lengths differ so that the frame count tells which file was loaded: 2205 for 100 ms,
  // 6615 for 300 ms and 4410 for 200 ms.
  folder.AddTone("bell.wav", {.ms = 100});
  folder.AddOggTone("bell.ogg", {.ms = 300});
  folder.AddOggTone("crowd.ogg", {.ms = 200});
  // A player's own recording, as WAV, plays instead of the pack's file.
  EXPECT_EQ(FindSoundFile(folder.PathOf("bell.wav")), folder.PathOf("bell.wav"));
  EXPECT_EQ(LoadSoundFile(folder.PathOf("bell.wav"))->frames, 2205);
  // The pack's compressed file, under the name the program knows.
  EXPECT_EQ(FindSoundFile(folder.PathOf("crowd.wav")), folder.PathOf("crowd.ogg"));
  EXPECT_EQ(LoadSoundFile(folder.PathOf("crowd.wav"))->frames, 4410);
  // Neither: reported under the name the program asked for.
  EXPECT_EQ(FindSoundFile(folder.PathOf("step.wav")), folder.PathOf("step.wav"));
  try {
    LoadSoundFile(folder.PathOf("step.wav"));
    // Makes the test fail if the load succeeds; otherwise the check in the handler would simply be
    // skipped.
    ADD_FAILURE() << "loaded";
  } catch (const SoundFileError& e) {
    EXPECT_STREQ(e.what(), "file not found");
  }
  // The WAV file gone, its name finds the compressed one, decoded ahead too.
  std::filesystem::remove(folder.PathOf("bell.wav"));
  // Asked for by the WAV name, and only after that file is removed, since while it exists it comes
  // first.
  DecodeAhead(folder.PathOf("bell.wav"));
  std::ofstream(folder.PathOf("bell.ogg"), std::ios::trunc) << "damaged after the decode";
  // 6615 frames is the 300 ms Ogg tone. Its file is already damaged, so the samples can only come
  // from the earlier decode, kept for the name the program uses.
  EXPECT_EQ(LoadSoundFile(folder.PathOf("bell.wav"))->frames, 6615);
}

}  // namespace
}  // namespace ringcall
