#pragma once
// Generates the sound pack: every manifest entry into a 16-bit PCM WAV file
// in the program folder, regenerating only entries whose stamp has changed.
#include <string>
#include <vector>

#include "tools/soundpack/manifest.h"
#include "tools/soundpack/speech.h"

namespace ringcall::soundpack {

// Raise this when a change to the generator changes what it makes, so that
// every file is made again.
inline constexpr const char* kGeneratorVersion = "7";

struct PackOptions {
  std::string manifest_path;
  std::string out_dir;    // the program folder
  std::string stamp_dir;  // one stamp per file: what it was made from
  int jobs = 0;           // 0: one per processor
  bool verbose = false;
};

struct PackReport {
  int generated = 0;
  int unchanged = 0;
  int removed = 0;                  // files of entries no longer in the manifest
  std::vector<std::string> errors;  // "name.wav: reason"
};

PackReport BuildPack(const PackOptions& options);

// What the stamp of an entry holds: a hash of its manifest text, its voice's
// definition and the generator version.
std::string StampOf(const Manifest& manifest, const Entry& entry);

// Makes the sound of one entry. `work` is a path prefix for temporary files.
// Throws ManifestError for mistakes in the entry, std::runtime_error otherwise.
Clip RenderEntry(const Manifest& manifest, const Entry& entry, const std::string& work);

// Writes 16-bit PCM mono; throws std::runtime_error.
void WriteWav16(const std::string& path, const Clip& clip);

}  // namespace ringcall::soundpack
