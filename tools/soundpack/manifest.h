#pragma once
// The sound-pack manifest: one text file listing every WAV file of the pack,
// its kind, and either the words spoken or the recipe that makes it.
//
//   voice <name> <engine> <engine voice> [key=value ...]
//   <file>.wav <speech|effect|music> <voice or recipe> [key=value ...] [: words]
//
// Words may go on over following lines that start with white space. A '#'
// starts a comment line.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ringcall::soundpack {

class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Kind { kSpeech, kEffect, kMusic };
const char* KindName(Kind kind);

// key=value options; a bare key means "1". Reading an option marks it used,
// so options that nothing reads can be reported as mistakes.
class Options {
 public:
  void Set(const std::string& key, const std::string& value) { values_[key] = value; }
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  double Number(const std::string& key, double fallback) const;
  std::string Text(const std::string& key, const std::string& fallback) const;
  // Options that no Number or Text call has asked for.
  std::vector<std::string> Unused() const;
  // Lower-priority options: keys already present win.
  void Underlay(const Options& defaults);
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
  mutable std::set<std::string> used_;
};

struct Voice {
  std::string name;
  std::string engine;        // "flite", "festival" or "espeak"
  std::string engine_voice;  // "slt", "kal_diphone", "en-us", ...
  Options options;
  std::string line;  // as written, for the stamp
};

struct Entry {
  std::string file;  // "bell.wav"
  Kind kind = Kind::kEffect;
  std::string source;  // voice name (speech) or recipe name (effect, music)
  Options options;
  std::string words;  // speech only
  int line_number = 0;
  std::string text;  // the whole entry as written, for the stamp
};

struct Manifest {
  std::map<std::string, Voice> voices;
  std::vector<Entry> entries;  // in manifest order

  const Entry* Find(const std::string& file) const;
  std::vector<std::string> FileNames() const;
};

// Throws ManifestError naming the line at fault.
Manifest ParseManifest(const std::string& text);
Manifest LoadManifest(const std::string& path);

}  // namespace ringcall::soundpack
