#pragma once
// Generates the sound pack: every manifest entry into a 16-bit PCM WAV file
// (kept as the build's intermediate, for listening and for the benchmarks
// that compare with it) and that file compressed into an Ogg Vorbis file of
// the same stem in the program folder ("bell.wav" becomes bell.ogg), which is
// what ships. Only entries whose stamp has changed are made again; an entry
// whose sound is unchanged but whose encoding is not is only encoded again.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/soundpack/manifest.h"
#include "tools/soundpack/speech.h"

namespace ringcall::soundpack {

// Raise this when a change to the generator changes what it makes, so that
// every file is made again.
inline constexpr const char* kGeneratorVersion = "7";

// The Ogg Vorbis quality of each kind of sound (libvorbis's scale, -0.1 to
// 1.0 for its q-1 to q10), unless the entry or its voice says quality=Q.
// Chosen by measurement: see the manifest's head.
double DefaultQuality(Kind kind);

struct PackOptions {
  std::string manifest_path;
  std::string out_dir;    // the program folder: the Ogg Vorbis files
  std::string wav_dir;    // the WAV files they are made from
  std::string stamp_dir;  // one stamp per file: what it was made from
  int jobs = 0;           // 0: one per processor
  bool verbose = false;
};

struct PackReport {
  int generated = 0;
  int unchanged = 0;
  int encoded = 0;                  // only encoded again (the sound unchanged)
  int removed = 0;                  // files of entries no longer in the manifest
  std::vector<std::string> errors;  // "name.wav: reason"
};

PackReport BuildPack(const PackOptions& options);

// What the stamp of an entry holds: a hash of its manifest text, its voice's
// definition and the generator version.
std::string StampOf(const Manifest& manifest, const Entry& entry);

// The quality the entry is encoded at: its own quality=, its voice's, or its kind's.
double QualityOf(const Manifest& manifest, const Entry& entry);

// The compressed file's name for an entry's: "bell.wav" gives "bell.ogg".
std::string CompressedName(const std::string& file);

// Makes the sound of one entry. `work` is a path prefix for temporary files.
// Throws ManifestError for mistakes in the entry, std::runtime_error otherwise.
Clip RenderEntry(const Manifest& manifest, const Entry& entry, const std::string& work);

// The clip's samples as the WAV file holds them: 16-bit, rounded.
std::vector<std::int16_t> Pcm16(const Clip& clip);

// Writes 16-bit PCM mono; throws std::runtime_error.
void WriteWav16(const std::string& path, const Clip& clip);
void WriteWav16(const std::string& path, const std::vector<std::int16_t>& pcm, int rate);

}  // namespace ringcall::soundpack
