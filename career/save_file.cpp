/*
 * Turns a career into save-file text and turns such text back into a checked career. A path read
 * from disk and bytes handed over in memory both end in ParseSaveFile, cut to the same length
 * first. It pulls fields in order from a NumberReader, and the ruleset decides whether a second
 * number is written and expected. Failures come back as a status with a fault phrase.
 */
#include "career/save_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "runtime/platform/platform.h"
#include "runtime/quoted_value.h"

namespace ringcall::career {

namespace {

// Only the start of a save file matters; the game writes a few bytes.
constexpr std::size_t kReadLimit = 4096;
constexpr std::int16_t kMaxMinutes = 3;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Widens to int before negating, so -32768 has a positive counterpart. 5 gives " 5 " and -3 gives
// "-3 ".
std::string NumberText(std::int16_t n) {
  std::string text(1, n < 0 ? '-' : ' ');
  text += std::to_string(n < 0 ? -static_cast<int>(n) : static_cast<int>(n));
  return text + ' ';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsNumber(char c) { return IsBlank(c) || c == ','; }

// Reads the numbers of a save line one after another, the way they were written.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  // The next number, or nullopt with `fault` saying what stood there instead.
  std::optional<std::int16_t> Next(std::string_view what, std::string& fault) {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !EndsNumber(text_[pos_])) ++pos_;
    const std::string_view field = text_.substr(start, pos_ - start);
    // The separator after a number: spaces, then at most one comma.
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    // Taking only one comma keeps empty fields visible: "3 , 2" reads as 3 then 2, but in "3,,2"
    // the second call stops at once on the remaining comma and reports an empty field.
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;

    if (field.empty()) {
      fault = start >= text_.size() ? "holds no " + std::string(what)
                                    : "holds an empty field where the " + std::string(what) + " should be";
      return std::nullopt;
    }
    std::string_view digits = field;
    // std::from_chars accepts a minus sign but no plus, so "+5" has to lose its sign first.
    if (digits.front() == '+') digits.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check refuses "3x", where parsing stops after the 3. Reading into an int lets 40000
    // be refused here instead of wrapping in the cast below.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
        value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
      fault = "holds " + QuotedValue(field) + " where the " + std::string(what) + " should be";
      return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
  }

 private:
  // A view, not a copy: the text must outlive the reader.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string SaveFileText(const Ruleset& rules, const SavedCareer& career) {
  std::string line = NumberText(career.level);
  // ParseSaveFile tests the same flag; the two must agree or a saved career would not load again.
  if (rules.player_chooses_round_length) line += NumberText(career.minutes);
  return line + "\r\n";
}

SaveFileContent ParseSaveFile(const Ruleset& rules, std::string_view text) {
  SaveFileContent content;
  // Every early return below therefore reports a failure; only the last steps change this to
  // kLoaded.
  content.status = SaveRead::kBad;
  // Some editors (an older Notepad among them) put a UTF-8 byte-order mark
  // before the text they save.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    content.fault = "is empty";
    return content;
  }
  NumberReader reader(text);
  const std::optional<std::int16_t> level = reader.Next("level", content.fault);
  if (!level) return content;
  if (*level < 1 || *level > rules.championship) {
    content.fault = "holds level " + std::to_string(*level) + ", outside 1 to " + std::to_string(rules.championship);
    return content;
  }
  // Stored before the minutes are checked, so a kBad result can still carry a level.
  content.career.level = *level;
  if (rules.player_chooses_round_length) {
    const std::optional<std::int16_t> minutes = reader.Next("round length", content.fault);
    if (!minutes) return content;
    if (*minutes < 1 || *minutes > kMaxMinutes) {
      content.fault =
          "holds rounds of " + std::to_string(*minutes) + " minutes, outside 1 to " + std::to_string(kMaxMinutes);
      return content;
    }
    content.career.minutes = *minutes;
  }
  content.status = SaveRead::kLoaded;
  content.fault.clear();
  return content;
}

// Each fault is a verb phrase, such as "is empty", so that it reads on from the file name.
std::string UnusedSaveWarning(std::string_view file, const SaveFileContent& content) {
  return std::string(file) + ": " + content.fault + "; the saved career is not used";
}

SaveFileContent ReadSaveFileAt(const Ruleset& rules, const std::string& path) {
  SaveFileContent content;
  std::string text;
  if (const int error = platform::ReadFileStart(path, kReadLimit, text); error != 0) {
    // A missing file is an ordinary outcome and leaves the fault empty.
    content.status = error == ENOENT ? SaveRead::kMissing : SaveRead::kBad;
    if (error == platform::kNotARegularFile) {
      content.fault = "cannot be read (not a regular file)";
    } else if (error != ENOENT) {
      content.fault = "cannot be read (" + std::string(std::strerror(error)) + ")";
    }
    return content;
  }
  return ParseSaveFile(rules, text);
}

SaveFileContent CheckSaveFileBytes(const Ruleset& rules, std::string_view bytes) {
  // Input shorter than the limit is passed whole, since substr clamps the count.
  return ParseSaveFile(rules, bytes.substr(0, kReadLimit));
}

std::string ReplaceFile(const std::string& path, std::string_view bytes, const std::function<void()>& before_rename) {
  return platform::ReplaceFileDurably(path, bytes, before_rename);
}

}  // namespace ringcall::career
