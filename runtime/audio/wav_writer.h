#pragma once
// Writes float stereo frames into a 16-bit PCM WAV file as they come.
#include <cstdint>
#include <cstdio>
#include <string>

namespace ringcall {

class WavWriter {
 public:
  // Opens `path` for writing; throws std::runtime_error when it cannot.
  WavWriter(const std::string& path, int rate);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void Write(const float* interleaved_stereo, std::size_t frames);
  // Fixes up the header sizes and closes the file; throws if anything failed.
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int rate_;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace ringcall
