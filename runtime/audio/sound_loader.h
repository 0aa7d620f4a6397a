#pragma once
// Reading sound files into decoded sounds, with clear reasons when a file is
// bad: WAV files and Ogg Vorbis files, through the same limits and checks.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/audio/sound_data.h"

namespace ringcall {

// Why a file could not be turned into a sound ("file not found", "data chunk
// runs past the end of the file", ...). The caller adds the path.
class SoundFileError : public std::runtime_error {
 public:
  explicit SoundFileError(const std::string& reason) : std::runtime_error(reason) {}
};

// Files larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaxSoundFileBytes = 256u << 20;

// The most samples (frames times channels) a sound may hold once decoded:
// five minutes of stereo at 48 kHz. A loaded sample costs 12 bytes (4 as
// decoded, 8 in the copy at twice the rate), so one sound holds at most 346 MB
// however its file is encoded. That is generous: the longest sound of the
// pack, the 50 s song, is a small fraction of it, and a whole song of a
// player's own, minutes long at 44.1 kHz in stereo, still fits.
inline constexpr std::uint64_t kMaxSoundSamples = std::uint64_t{5} * 60 * 48000 * 2;

// Why a sound of `samples` samples (frames times channels) in `channels`
// channels at `rate` Hz is longer than kMaxSoundSamples allows; "" when it is not.
std::string LengthProblem(std::uint64_t samples, int channels, std::uint32_t rate);

// Why a data chunk of `data_bytes` bytes, in the format of the format chunk
// whose first 16 bytes are `fmt`, would decode to more than kMaxSoundSamples;
// "" when it would not. Known from the headers alone, before anything is decoded.
std::string DecodedLengthProblem(const std::uint8_t* fmt, std::uint64_t data_bytes);

// The file a program's sound name stands for. Programs name their sounds as
// WAV files ("bell.wav"); the pack holds them as Ogg Vorbis ("bell.ogg"). A
// path ending in ".wav" is that WAV file where it exists (a player's own
// recording, or an older pack), else the ".ogg" file of the same stem where
// that exists, else the path itself (which is then reported as not found).
// Any other path is itself.
std::string FindSoundFile(const std::string& path);

// Whether a file is read as Ogg Vorbis: by its first bytes ("OggS"), and where
// they are neither an Ogg nor a RIFF file's, by its name ending in ".ogg".
bool IsOggVorbisFile(std::span<const std::uint8_t> start, std::string_view path);

// Why the Ogg Vorbis file in `bytes` cannot be loaded, read from its pages and
// its identification and comment headers without the decoder: a page damaged
// (its checksum), missing or cut short, another codec, more than two
// channels, a sound longer than the limit. "" when none of these. For the
// start-up check: the decoder's own reading of the setup header (its code
// books) would cost some 2 million instructions a file, and a file whose
// pages all check out is damaged there only if its encoder was wrong; such a
// file is still refused by name when it is loaded.
std::string OggVorbisFileProblem(std::span<const std::uint8_t> bytes);

// Decodes a whole WAV file held in memory: PCM 8/16/24/32-bit, float, ADPCM,
// mu-law and A-law, mono or stereo, any rate. Throws SoundFileError.
std::shared_ptr<const SoundData> DecodeWav(std::span<const std::uint8_t> bytes);

// Decodes a whole sound file held in memory, WAV or Ogg Vorbis (mono or
// stereo, any rate), as IsOggVorbisFile tells them apart. Throws SoundFileError.
std::shared_ptr<const SoundData> DecodeSound(std::span<const std::uint8_t> bytes, std::string_view path = {});

// Reads and decodes the file that `path` stands for (FindSoundFile), or
// returns the sound DecodeAhead kept for it. Throws SoundFileError.
std::shared_ptr<const SoundData> LoadSoundFile(const std::string& path);

// Decodes the file that `path` stands for now and keeps the sound, so that
// loading it later neither reads nor decodes: for a host whose sound stops
// while anything decodes (a web page runs the program and its sound on one
// thread). A file that cannot be decoded is not kept; loading it reports why,
// as ever.
void DecodeAhead(const std::string& path);

// From now on, loading `path` (or any name standing for the same file) gives `sound`: for a host whose sounds decoded
// ahead are played elsewhere and which keeps only their lengths here.
void KeepDecoded(const std::string& path, std::shared_ptr<const SoundData> sound);

}  // namespace ringcall
