#pragma once
// A temporary program folder filled with generated WAV files: tones of known
// length, so tests never depend on the sound pack.
#include <cstdint>
#include <string>
#include <vector>

namespace ringcall::testing {

struct ToneSpec {
  int ms = 500;          // length
  int rate = 22050;      // sample rate
  int channels = 1;
  double hz = 440;
  double amplitude = 0.5;
};

class SoundFolder {
 public:
  SoundFolder();
  ~SoundFolder();
  SoundFolder(const SoundFolder&) = delete;
  SoundFolder& operator=(const SoundFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // Writes `name` as a 16-bit PCM tone.
  void AddTone(const std::string& name, const ToneSpec& tone = {});
  void AddTones(const std::vector<std::string>& names, const ToneSpec& tone = {});
  // Writes `name` with exactly these bytes.
  void AddFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

 private:
  std::string path_;
};

// A 16-bit PCM WAV file of a sine tone.
std::vector<std::uint8_t> ToneWav(const ToneSpec& tone);

}  // namespace ringcall::testing
