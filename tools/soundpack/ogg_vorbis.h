#pragma once
// The pack's compressed form: a clip as Ogg Vorbis, made with Debian's
// libvorbis (the reference encoder), bit for bit the same at every build.
#include <cstdint>
#include <string>
#include <vector>

namespace ringcall::soundpack {

// 16-bit samples (as the pack's WAV file holds them; interleaved when
// `channels` is 2) as a whole Ogg Vorbis file in memory, at `rate` Hz, in libvorbis's variable bit rate at
// `quality` (-0.1 to 1.0, libvorbis's q-1 to q10). `serial` is the stream's
// serial number (any number; the pack makes it from the name, so that a
// file's bytes depend on nothing else). The last page's granule position is
// the number of frames: a decoder gives exactly as many. Throws
// std::runtime_error.
std::string EncodeOggVorbis(const std::vector<std::int16_t>& samples, int channels, int rate, double quality,
                            std::uint32_t serial);

// Writes mono samples as a file; throws std::runtime_error.
void WriteOggVorbis(const std::string& path, const std::vector<std::int16_t>& samples, int rate, double quality,
                    std::uint32_t serial);

}  // namespace ringcall::soundpack
