#pragma once
// A temporary program folder filled with generated sound files (WAV, or Ogg
// Vorbis as the pack holds them): tones of known length, so tests never
// depend on the sound pack.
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
  // Writes `name` as an Ogg Vorbis tone, as the pack's encoder makes it.
  void AddOggTone(const std::string& name, const ToneSpec& tone = {});
  void AddTones(const std::vector<std::string>& names, const ToneSpec& tone = {});
  // Writes `name` with exactly these bytes.
  void AddFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

 private:
  TempFolder folder_;
};

// A 16-bit PCM WAV file of a sine tone.
std::vector<std::uint8_t> ToneWav(const ToneSpec& tone);

// An Ogg Vorbis file of the same tone, made by the pack's encoder at
// `quality` (libvorbis's scale): exactly as many frames as ToneWav's.
std::vector<std::uint8_t> ToneOgg(const ToneSpec& tone, double quality = 0.2);

// Where each page of an Ogg file starts, as far as they follow one another.
std::vector<std::size_t> OggPageStarts(const std::vector<std::uint8_t>& bytes);

// Writes the right checksum into every page: after a test has changed a
// page's contents on purpose, so that only the change is wrong.
void MendOggChecksums(std::vector<std::uint8_t>& bytes);

// The level of the `hz` sine in the first channel of `sound` from `from_ms`
// to `to_ms`, in dB (0 for a full-scale sine throughout).
double ToneLevel(const SoundData& sound, double hz, std::int64_t from_ms, std::int64_t to_ms);

}  // namespace ringcall::testing
