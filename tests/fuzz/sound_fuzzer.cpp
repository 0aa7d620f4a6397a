// libFuzzer target for the sound loader: any input either decodes into a
// sound the mixer can play safely or is refused with SoundFileError. Anything
// else (a crash, a sanitizer report, another exception, a broken sound) is a
// finding.
//
// An input that starts as an Ogg file has its pages' checksums made right
// first, half of the time: the loader refuses a page whose checksum does not
// match before the Vorbis decoder sees it, so without this almost every
// mutation would stop there and the decoder would never be fuzzed. The other
// half goes in as it is, for the page walk itself.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/audio/sound_loader.h"

namespace {

std::uint32_t OggCrc(const std::uint8_t* page, std::size_t size) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// Writes the right checksum into every whole page, as far as the pages follow one another.
void MendOggChecksums(std::vector<std::uint8_t>& bytes) {
  std::size_t pos = 0;
  while (pos + 27 <= bytes.size() && std::memcmp(bytes.data() + pos, "OggS", 4) == 0) {
    const std::size_t segments = bytes[pos + 26];
    if (pos + 27 + segments > bytes.size()) return;
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) size += bytes[pos + 27 + i];
    if (pos + size > bytes.size()) return;
    const std::uint32_t crc = OggCrc(bytes.data() + pos, size);
    for (int i = 0; i < 4; ++i)
      bytes[pos + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    pos += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  // The last byte chooses, so that one input always takes the same path.
  if (size > 0 && (data[size - 1] & 1) != 0) MendOggChecksums(bytes);
  try {
    const std::shared_ptr<const ringcall::SoundData> sound = ringcall::DecodeSound(bytes);
    const bool sound_ok = sound != nullptr && (sound->channels == 1 || sound->channels == 2) && sound->rate >= 1000 &&
                          sound->rate <= 384000 && sound->frames > 0 &&
                          sound->samples.size() == static_cast<std::size_t>(sound->frames * sound->channels) &&
                          sound->samples.size() <= ringcall::kMaxSoundSamples;
    if (!sound_ok) std::abort();
    for (const float x : sound->samples) {
      if (!std::isfinite(x) || std::fabs(x) > 1000.0f) std::abort();
    }
  } catch (const ringcall::SoundFileError&) {
    // Refused with a reason: the expected outcome for malformed input.
  }
  return 0;
}
