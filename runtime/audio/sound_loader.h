#pragma once
// Reading WAV files into decoded sounds, with clear reasons when a file is bad.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "runtime/audio/sound_data.h"

namespace ringcall {

// Why a file could not be turned into a sound ("file not found", "data chunk
// runs past the end of the file", ...). The caller adds the path.
class WavError : public std::runtime_error {
 public:
  explicit WavError(const std::string& reason) : std::runtime_error(reason) {}
};

// Files larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaxWavFileBytes = 256u << 20;

// The most samples (frames times channels) a sound may hold once decoded:
// five minutes of stereo at 48 kHz. A loaded sample costs 12 bytes (4 as
// decoded, 8 in the copy at twice the rate), so one sound holds at most 346 MB
// however its file is encoded. That is generous: the longest sound of the
// pack, the 50 s song, is a small fraction of it, and a whole song of a
// player's own, minutes long at 44.1 kHz in stereo, still fits.
inline constexpr std::uint64_t kMaxSoundSamples = std::uint64_t{5} * 60 * 48000 * 2;

// Why a data chunk of `data_bytes` bytes, in the format of the format chunk
// whose first 16 bytes are `fmt`, would decode to more than kMaxSoundSamples;
// "" when it would not. Known from the headers alone, before anything is decoded.
std::string DecodedLengthProblem(const std::uint8_t* fmt, std::uint64_t data_bytes);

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
