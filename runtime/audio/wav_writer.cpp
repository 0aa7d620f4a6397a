/*
 * Streams stereo samples to disk before their number is known. The constructor puts down a header
 * for zero frames, Write appends behind it and counts, and Close goes back to overwrite the header
 * with the final sizes. Failed writes only set a flag, which Close turns into an exception.
 */
#include "runtime/audio/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ringcall {

namespace {
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Header(std::uint8_t (&h)[44], int rate, std::uint64_t frames) {
  // A frame is 4 bytes, so 48000 frames give 192000 here and 192036 in the RIFF size. The cap
  // keeps 36 + data from wrapping round 32 bits.
  const std::uint32_t data = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * 4, 0xffffffffu - 36));
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, static_cast<std::uint32_t>(rate));
  Put32(h + 28, static_cast<std::uint32_t>(rate) * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}
}  // namespace

WavWriter::WavWriter(const std::string& path, int rate) : path_(path), rate_(rate) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  std::uint8_t h[44];
  Header(h, rate, 0);
  failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
}

WavWriter::~WavWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void WavWriter::Write(const float* in, std::size_t frames) {
  if (file_ == nullptr || frames == 0) return;
  std::vector<std::int16_t> pcm(frames * 2);
  for (std::size_t i = 0; i < frames * 2; ++i) {
    const float x = std::clamp(in[i], -1.0f, 1.0f);
    // The clamp above keeps louder input within 16 bits: 1.0 becomes 32767 and -1.0 becomes
    // -32767.
    pcm[i] = static_cast<std::int16_t>(std::lrint(x * 32767.0f));
  }
  if (std::fwrite(pcm.data(), sizeof(std::int16_t), pcm.size(), file_) != pcm.size()) failed_ = true;
  frames_ += frames;
}

void WavWriter::Close() {
  if (file_ == nullptr) return;
  std::uint8_t h[44];
  Header(h, rate_, frames_);
  std::fseek(file_, 0, SEEK_SET);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  // Buffered samples may be written out only now, so a failure here counts too.
  if (std::fclose(file_) != 0) failed_ = true;
  // Cleared before the throw, so that the destructor does not close the file a second time.
  file_ = nullptr;
  if (failed_) throw std::runtime_error("cannot write " + path_);
}

}  // namespace ringcall
