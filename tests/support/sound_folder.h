#pragma once
// A temporary program folder filled with generated WAV files: tones of known
// length, so tests never depend on the sound pack.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/audio/sound_data.h"

namespace ringcall::testing {

struct ToneSpec {
  int ms = 500;      // length
  int rate = 22050;  // sample rate
  int channels = 1;
  double hz = 440;
  double amplitude = 0.5;
};

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class SoundFolder {
 public:
  const std::string& path() const { return folder_.path(); }
  std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

  // Writes `name` as a 16-bit PCM tone.
  void AddTone(const std::string& name, const ToneSpec& tone = {});
  void AddTones(const std::vector<std::string>& names, const ToneSpec& tone = {});
  // Writes `name` with exactly these bytes.
  void AddFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

 private:
  TempFolder folder_;
};

// A 16-bit PCM WAV file of a sine tone.
std::vector<std::uint8_t> ToneWav(const ToneSpec& tone);

// The level of the `hz` sine in the first channel of `sound` from `from_ms`
// to `to_ms`, in dB (0 for a full-scale sine throughout).
double ToneLevel(const SoundData& sound, double hz, std::int64_t from_ms, std::int64_t to_ms);

}  // namespace ringcall::testing
