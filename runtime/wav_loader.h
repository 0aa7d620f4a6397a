#pragma once
// Reading WAV files into decoded sounds, with clear reasons when a file is bad.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "runtime/sound_data.h"

namespace ringcall {

// Why a file could not be turned into a sound ("file not found", "data chunk
// runs past the end of the file", ...). The caller adds the path.
class WavError : public std::runtime_error {
 public:
  explicit WavError(const std::string& reason) : std::runtime_error(reason) {}
};

// Files larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaxWavFileBytes = 256u << 20;

// Decodes a whole WAV file held in memory: PCM 8/16/24/32-bit, float, ADPCM,
// mu-law and A-law, mono or stereo, any rate. Throws WavError.
std::shared_ptr<const SoundData> DecodeWav(std::span<const std::uint8_t> bytes);

// Reads and decodes the file at `path`, or returns the sound DecodeAhead kept
// for it. Throws WavError.
std::shared_ptr<const SoundData> LoadWavFile(const std::string& path);

// Decodes the file at `path` now and keeps the sound, so that loading it later
// neither reads nor decodes: for a host whose sound stops while anything
// decodes (a web page runs the program and its sound on one thread). A file
// that cannot be decoded is not kept; loading it reports why, as ever.
void DecodeAhead(const std::string& path);

}  // namespace ringcall
