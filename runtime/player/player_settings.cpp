/*
 * Keeps the player's volume levels in a small name=value text file and turns level steps into
 * mixer gains. Reading goes from a size-limited read to the parser, which yields either both
 * levels or a problem text with the defaults. Writing formats both levels and replaces the whole
 * file, so comments and unknown settings in it are not carried over.
 */
#include "runtime/player/player_settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "runtime/platform/platform.h"

namespace ringcall {

namespace {

// A settings file is a few lines; a longer one is not ours.
constexpr std::size_t kReadLimit = 4096;

// Also drops a trailing '\r', so files with Windows line ends parse the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The steps of a level given in dB: clamped to 0 .. -30 and rounded to the nearest step.
std::optional<int> StepsOf(std::string_view value) {
  long long db = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), db);
  // The whole value must be an integer: "-7.5", "-6 dB" and an empty value are refused.
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  db = std::clamp<long long>(db, -PlayerLevels::kStepDb * PlayerLevels::kLowestStep, 0);
  // -7 gives 7 / 3 = 2.33, so step 2 (-6 dB); -8 gives 2.67, so step 3 (-9 dB).
  return static_cast<int>(std::lround(static_cast<double>(-db) / PlayerLevels::kStepDb));
}

std::string DbOf(int steps) { return std::to_string(-PlayerLevels::kStepDb * steps); }

}  // namespace

float GainOfLevel(int steps) {
  if (steps >= PlayerLevels::kSilent) return 0.0f;
  // Decibels of amplitude, hence the 20: step 2 is -6 dB, a gain of about 0.5.
  return static_cast<float>(std::pow(10.0, -PlayerLevels::kStepDb * steps / 20.0));  // exactly 1 at 0
}

SettingsRead ParsePlayerSettings(std::string_view text) {
  SettingsRead read;
  PlayerLevels levels;
  std::size_t line_no = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = Trim(text.substr(0, nl));
    // The last line may lack a newline; npos + 1 would wrap to 0 and the loop would never end.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    const std::string where = "line " + std::to_string(line_no);
    if (eq == std::string_view::npos) {
      read.problem = where + " is not name=value";
      return read;
    }
    const std::string_view name = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (name != "background" && name != "all") continue;  // a later version's setting
    std::optional<int> steps = StepsOf(value);
    if (name == "background" && value == "silent") steps = PlayerLevels::kSilent;
    if (!steps) {
      read.problem = where + ": " + std::string(name) + " is not a level in dB";
      return read;
    }
    (name == "background" ? levels.background : levels.all) = *steps;
  }
  // Copied only after every line has passed, so a bad line leaves both levels at their defaults.
  // Where a name appears twice, the later line wins.
  read.levels = levels;
  return read;
}

// Silence has no value in dB, so it is written as the word the parser accepts for the background
// alone.
std::string FormatPlayerSettings(const PlayerLevels& levels) {
  return "# Ringcall: the player's volume levels in dB (0 is full, steps of 3)\nbackground=" +
         (levels.background >= PlayerLevels::kSilent ? std::string("silent") : DbOf(levels.background)) +
         "\nall=" + DbOf(levels.all) + "\n";
}

SettingsRead ReadPlayerSettings(const std::string& path) {
  std::string text;
  // One byte more than the limit is asked for, to tell a file of exactly 4096 bytes, which is
  // accepted, from a longer one.
  if (const int error = platform::ReadFileStart(path, kReadLimit + 1, text); error != 0) {
    SettingsRead read;
    // A missing file is no problem: the default levels apply without a warning.
    if (error != ENOENT) read.problem = "cannot be read (" + std::string(std::strerror(error)) + ")";
    return read;
  }
  if (text.size() > kReadLimit) return {{}, "is too long to be a settings file"};
  return ParsePlayerSettings(text);
}

// Returns an empty string on success, otherwise the error text.
std::string WritePlayerSettings(const std::string& path, const PlayerLevels& levels) {
  return platform::ReplaceFileDurably(path, FormatPlayerSettings(levels), {});
}

}  // namespace ringcall
