/*
 * Makes test tones as WAV bytes written field by field or as Ogg Vorbis from the encoder, and
 * stores them as files. The Add methods for tones build the bytes first and pass them to AddFile,
 * which does the writing. TempFolder supplies a directory that lasts as long as the object. The
 * other functions work on finished data: ToneLevel measures one frequency in decoded sound, while
 * OggPageStarts and MendOggChecksums let a test edit an Ogg file and make its page checksums match
 * again.
 */
#include "tests/support/sound_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/soundpack/ogg_vorbis.h"

namespace ringcall::testing {

namespace {
// Writes the low `bytes` bytes of `v`, lowest first, as WAV requires: 0x1234 in 2 bytes becomes 34
// 12.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

std::vector<std::uint8_t> ToneWav(const ToneSpec& s) {
  // The product is taken in 64 bits because 60000 ms at 48000 Hz is already 2.88e9, more than a
  // 32-bit int holds. A partial frame is dropped.
  const std::uint32_t frames = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.ms) * s.rate / 1000);
  const std::uint32_t data = frames * 2u * static_cast<std::uint32_t>(s.channels);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes, hence 36.
  Put(out, 36 + data, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put(out, 16, 4);
  // Format 1 is plain PCM. For 48000 Hz stereo the fields that follow are 2 channels, 48000 frames
  // and 192000 bytes a second, 4 bytes a frame and 16 bits a sample.
  Put(out, 1, 2);
  Put(out, static_cast<std::uint32_t>(s.channels), 2);
  Put(out, static_cast<std::uint32_t>(s.rate), 4);
  Put(out, static_cast<std::uint32_t>(s.rate * 2 * s.channels), 4);
  Put(out, static_cast<std::uint32_t>(2 * s.channels), 2);
  Put(out, 16, 2);
  PutTag(out, "data");
  Put(out, data, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double x = s.amplitude * std::sin(2 * M_PI * s.hz * i / s.rate);
    // The amplitude must not exceed 1, or the rounded value no longer fits in 16 bits.
    const auto v = static_cast<std::int16_t>(std::lround(x * 32767));
    for (int c = 0; c < s.channels; ++c) Put(out, static_cast<std::uint16_t>(v), 2);
  }
  return out;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ringcall-test-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so `pattern` must be writable and holds the
  // real path only after success.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The overload with an error code does not throw for file system errors, which matters in a
  // destructor; a folder that cannot be removed is left behind.
  std::filesystem::remove_all(path_, ec);
}

void SoundFolder::AddFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(PathOf(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends up here, since the stream stays in its failed state through the write.
  // An existing file of the same name is replaced.
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

double ToneLevel(const SoundData& sound, double hz, std::int64_t from_ms, std::int64_t to_ms) {
  // Blocks of 50 ms under a Hann window, their powers averaged: sines of other
  // frequencies leak next to nothing, and bursts of the same sine at unrelated
  // phases add up as they sound rather than cancelling.
  const std::int64_t block = sound.rate / 20;
  const std::int64_t first = from_ms * sound.rate / 1000;
  const std::int64_t last = std::min(sound.frames, to_ms * sound.rate / 1000);
  double power = 0;
  int blocks = 0;
  // Only whole blocks count. A range shorter than 50 ms gives none, and the result is then the
  // floor of -240 dB.
  for (std::int64_t start = first; start + block <= last; start += block, ++blocks) {
    double re = 0, im = 0, weight = 0;
    for (std::int64_t n = 0; n < block; ++n) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(n) / static_cast<double>(block));
      // Only the first channel is measured.
      const double x = sound.samples[static_cast<std::size_t>((start + n) * sound.channels)];
      const double phase = 2 * M_PI * hz * static_cast<double>(start + n) / sound.rate;
      re += w * x * std::cos(phase);
      im += w * x * std::sin(phase);
      weight += w;
    }
    // Dividing by the squared sum of the window weights undoes the window's gain, so a sine of
    // amplitude A gives about A * A / 4. The factor 4 below restores A * A: amplitude 0.5 reads
    // about -6 dB, and full scale 0 dB.
    power += (re * re + im * im) / (weight * weight);
  }
  return 10 * std::log10(4 * power / std::max(blocks, 1) + 1e-24);
}

// Uses the same sine and frame count as ToneWav, so both formats can be made from one ToneSpec.
std::vector<std::uint8_t> ToneOgg(const ToneSpec& s, double quality) {
  const auto frames = static_cast<std::size_t>(static_cast<std::int64_t>(s.ms) * s.rate / 1000);
  std::vector<std::int16_t> pcm;
  pcm.reserve(frames * static_cast<std::size_t>(s.channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const double x = s.amplitude * std::sin(2 * M_PI * s.hz * static_cast<double>(i) / s.rate);
    for (int c = 0; c < s.channels; ++c) pcm.push_back(static_cast<std::int16_t>(std::lround(x * 32767)));
  }
  const std::string bytes = soundpack::EncodeOggVorbis(pcm, s.channels, s.rate, quality, 1);
  return {bytes.begin(), bytes.end()};
}

// Follows the pages from the start of the buffer and stops at the first place that does not begin
// with "OggS" or has no full 27-byte header left.
std::vector<std::size_t> OggPageStarts(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  while (pos + 27 <= bytes.size() && std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(pos) + 4, "OggS")) {
    starts.push_back(pos);
    // Byte 26 holds the number of segments, and their sizes follow the header. Two segments of 255
    // and 10 bytes make a page of 27 + 2 + 265 = 294 bytes. The bound in the loop keeps a cut-off
    // size table from being read past the end.
    const std::size_t segments = bytes[pos + 26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments && pos + 27 + i < bytes.size(); ++i) size += bytes[pos + 27 + i];
    pos += size;
  }
  return starts;
}

// Call this after the last edit, as any later change to a page makes its checksum stale. Pages are
// found through their tags and segment sizes, so an edit to those changes what counts as a page.
void MendOggChecksums(std::vector<std::uint8_t>& bytes) {
  const std::vector<std::size_t> starts = OggPageStarts(bytes);
  for (std::size_t p = 0; p < starts.size(); ++p) {
    const std::size_t begin = starts[p];
    // The last page is taken to run to the end of the buffer, including any bytes that follow it.
    const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : bytes.size();
    std::uint32_t crc = 0;
    for (std::size_t i = begin; i < end; ++i) {
      // Ogg computes the checksum with its own four bytes, 22 to 25 of the page, taken as zero.
      // Bits go in highest first, starting from 0 and with no final inversion, so a CRC-32 routine
      // of the zlib kind would give other values.
      crc ^= static_cast<std::uint32_t>(i >= begin + 22 && i < begin + 26 ? 0 : bytes[i]) << 24;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (std::size_t i = 0; i < 4; ++i) bytes[begin + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
}

void SoundFolder::AddTone(const std::string& name, const ToneSpec& tone) { AddFile(name, ToneWav(tone)); }

void SoundFolder::AddOggTone(const std::string& name, const ToneSpec& tone) { AddFile(name, ToneOgg(tone)); }

void SoundFolder::AddTones(const std::vector<std::string>& names, const ToneSpec& tone) {
  for (const std::string& n : names) AddTone(n, tone);
}

}  // namespace ringcall::testing
