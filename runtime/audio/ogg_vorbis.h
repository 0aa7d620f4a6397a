#pragma once
// The compressed side of the sound loader: Ogg Vorbis files, checked page by
// page before anything is decoded, then decoded by stb_vorbis (compiled from
// its source with the program, the same on every platform). The loader
// (runtime/audio/sound_loader.h) applies its limits and checks to the result
// as to a WAV file's; nothing else calls this.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ringcall::ogg_vorbis {

// What the stream's headers say: known before any sound is decoded.
struct StreamFacts {
  int channels = 0;
  std::uint32_t rate = 0;
  std::uint64_t frames = 0;  // the last page's granule position
};

// Whether `bytes` begin as an Ogg file does.
bool LooksLikeOgg(std::span<const std::uint8_t> bytes);

// Walks every page of the file (capture pattern, version, size, checksum,
// one stream, no page missing, a first and a last page) and reads the Vorbis
// identification header, without the decoder. Returns the reason the file
// cannot be played ("" when it can) and fills `facts`. The length is not
// judged here: the loader does that, with the same limit and wording as for
// WAV files.
std::string HeaderProblem(std::span<const std::uint8_t> bytes, StreamFacts& facts);

// Decodes the stream HeaderProblem passed, into interleaved floats:
// exactly `facts.frames` frames. Returns "" or the reason it cannot.
std::string Decode(std::span<const std::uint8_t> bytes, const StreamFacts& facts, std::vector<float>& samples);

}  // namespace ringcall::ogg_vorbis
