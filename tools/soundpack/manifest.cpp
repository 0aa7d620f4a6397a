/*
 * Turns the manifest's text into voices and entries, and answers later questions about their
 * options. ParseManifest goes through the lines once from the top: a voice line defines a voice, a
 * file line opens an entry, and an indented line adds words to the speech entry still open.
 * Mistakes throw ManifestError, with the line number where parsing finds them. The options also
 * record which keys have been asked for, even through const readers, so that a caller can list
 * those left unread once all the reading is done.
 */
#include "tools/soundpack/manifest.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ringcall::soundpack {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kSpeech: return "speech";
    case Kind::kEffect: return "effect";
    case Kind::kMusic: return "music";
  }
  return "?";
}

double Options::Number(const std::string& key, double fallback) const {
  // Marked before the lookup, so a key counts as read whether or not it was given.
  used_.insert(key);
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  char* end = nullptr;
  const double v = std::strtod(it->second.c_str(), &end);
  // Refuses both an empty value, where nothing was read, and one with a tail, such as
  // rate=22050Hz.
  if (end == it->second.c_str() || *end != '\0') {
    throw ManifestError("option " + key + "=" + it->second + " is not a number");
  }
  return v;
}

std::string Options::Text(const std::string& key, const std::string& fallback) const {
  used_.insert(key);
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

std::vector<std::string> Options::Unused() const {
  std::vector<std::string> out;
  for (const auto& [key, value] : values_) {
    if (!used_.count(key)) out.push_back(key);
  }
  return out;
}

void Options::Underlay(const Options& defaults) {
  // An existing key is left as it is, so the entry's own value wins over the voice's. The marks of
  // what was read in `defaults` are not taken over.
  for (const auto& [key, value] : defaults.values_) values_.emplace(key, value);
}

// The pointer leads into `entries` and is good only while that list is not changed; null means no
// such file.
const Entry* Manifest::Find(const std::string& file) const {
  for (const Entry& e : entries) {
    if (e.file == file) return &e;
  }
  return nullptr;
}

std::vector<std::string> Manifest::FileNames() const {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.file);
  return names;
}

namespace {

std::vector<std::string> Split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Runs of white space become one space and the ends are trimmed, so line breaks and indents do not
// reach the words.
std::string Collapse(const std::string& s) {
  std::string out;
  for (const std::string& w : Split(s)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

[[noreturn]] void Fail(int line, const std::string& why) {
  throw ManifestError("manifest line " + std::to_string(line) + ": " + why);
}

Options ParseOptions(const std::vector<std::string>& words, std::size_t from, int line) {
  Options options;
  for (std::size_t i = from; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Only the first '=' splits, so a=b=c sets a to "b=c". A bare word is a switch and gets the
    // value 1.
    const auto eq = w.find('=');
    if (eq == 0) Fail(line, "option without a name: " + w);
    if (eq == std::string::npos) {
      options.Set(w, "1");
    } else {
      options.Set(w.substr(0, eq), w.substr(eq + 1));
    }
  }
  return options;
}

bool ValidFileName(const std::string& name) {
  // Five characters are the least: one before the ending. Since only letters and digits may stand
  // there, a name cannot hold a path separator and lead out of the output folders.
  if (name.size() < 5 || name.substr(name.size() - 4) != ".wav") return false;
  for (std::size_t i = 0; i + 4 < name.size(); ++i) {
    const char c = name[i];
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)))) return false;
  }
  return true;
}

}  // namespace

Manifest ParseManifest(const std::string& text) {
  Manifest m;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  Entry* open = nullptr;  // the entry that continuation lines add words to
  while (std::getline(in, raw)) {
    ++line;
    // The file is read in binary, so Windows line ends arrive here; taking them off keeps them out
    // of the text that is hashed for the stamp.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const auto first = raw.find_first_not_of(" \t");
    // Blank lines and comments, indented or not, do not close the open entry, so its words may go
    // on after them.
    if (first == std::string::npos) continue;
    if (raw[first] == '#') continue;
    if (first > 0) {
      if (open == nullptr || open->kind != Kind::kSpeech) Fail(line, "indented line does not continue any words");
      open->words += ' ' + Collapse(raw);
      // The raw line is kept beside the collapsed words, so even a change of indent alters the
      // stamp.
      open->text += '\n' + raw;
      continue;
    }
    open = nullptr;
    // The first colon ends the head, so words may hold more colons but an option's value cannot
    // hold one. Without a colon, substr takes the whole line.
    const auto colon = raw.find(':');
    const std::string head = raw.substr(0, colon);
    const std::vector<std::string> words = Split(head);
    if (words[0] == "voice") {
      if (colon != std::string::npos) Fail(line, "a voice has no words");
      if (words.size() < 4) Fail(line, "a voice needs a name, an engine and an engine voice");
      Voice v{words[1], words[2], words[3], ParseOptions(words, 4, line), raw};
      if (v.engine != "flite" && v.engine != "espeak" && v.engine != "festival")
        Fail(line, "unknown speech engine " + v.engine);
      if (!m.voices.emplace(v.name, v).second) Fail(line, "voice " + v.name + " defined twice");
      continue;
    }
    if (words.size() < 3) Fail(line, "expected: file kind voice-or-recipe [options] [: words]");
    Entry e;
    e.file = words[0];
    e.line_number = line;
    e.text = raw;
    if (!ValidFileName(e.file)) Fail(line, "file name must be lower-case letters and digits ending in .wav: " + e.file);
    if (m.Find(e.file) != nullptr) Fail(line, e.file + " listed twice");
    if (words[1] == "speech") {
      e.kind = Kind::kSpeech;
    } else if (words[1] == "effect") {
      e.kind = Kind::kEffect;
    } else if (words[1] == "music") {
      e.kind = Kind::kMusic;
    } else {
      Fail(line, "kind must be speech, effect or music, not " + words[1]);
    }
    e.source = words[2];
    e.options = ParseOptions(words, 3, line);
    if (colon != std::string::npos) e.words = Collapse(raw.substr(colon + 1));
    if (e.kind == Kind::kSpeech) {
      if (!m.voices.count(e.source)) Fail(line, "unknown voice " + e.source + " (define voices before their use)");
    } else if (colon != std::string::npos) {
      Fail(line, "only speech has words");
    }
    m.entries.push_back(std::move(e));
    // Adding another entry may move this one in memory; that does no harm because every unindented
    // line clears `open` before it adds anything.
    open = &m.entries.back();
  }
  // Checked only after the last line, because an entry's words may all come from its continuation
  // lines.
  for (const Entry& e : m.entries) {
    if (e.kind == Kind::kSpeech && e.words.empty()) Fail(e.line_number, e.file + " has no words");
  }
  return m;
}

Manifest LoadManifest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ManifestError("cannot read manifest " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return ParseManifest(text.str());
}

}  // namespace ringcall::soundpack
