#include "career/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace ringcall::career {

namespace {

// Only the start of a save file matters; the game writes a few bytes.
constexpr std::size_t kReadLimit = 4096;
constexpr std::int16_t kMaxMinutes = 3;

std::string NumberText(std::int16_t n) {
  return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<int>(n) : static_cast<int>(n)) + " ";
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsNumber(char c) { return IsBlank(c) || c == ','; }

// A field of the file, shown in a note: printable, and never very long.
std::string Shown(std::string_view field) {
  std::string out = "\"";
  for (std::size_t i = 0; i < field.size() && i < 24; ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (field.size() > 24) out += "...";
  return out + "\"";
}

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
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;

    if (field.empty()) {
      fault = start >= text_.size() ? "holds no " + std::string(what) : "holds an empty field where the " + std::string(what) + " should be";
      return std::nullopt;
    }
    std::string_view digits = field;
    if (digits.front() == '+') digits.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
        value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
      fault = "holds " + Shown(field) + " where the " + std::string(what) + " should be";
      return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string ErrorText(const std::string& what, int error) { return what + " (" + std::strerror(error) + ")"; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string SaveFileText(const Ruleset& rules, const SavedCareer& career) {
  std::string line = NumberText(career.level);
  if (rules.player_chooses_round_length) line += NumberText(career.minutes);
  return line + "\r\n";
}

SaveFileContent ParseSaveFile(const Ruleset& rules, std::string_view text) {
  SaveFileContent content;
  content.status = SaveRead::kBad;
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
  content.career.level = *level;
  if (rules.player_chooses_round_length) {
    const std::optional<std::int16_t> minutes = reader.Next("round length", content.fault);
    if (!minutes) return content;
    if (*minutes < 1 || *minutes > kMaxMinutes) {
      content.fault = "holds rounds of " + std::to_string(*minutes) + " minutes, outside 1 to " + std::to_string(kMaxMinutes);
      return content;
    }
    content.career.minutes = *minutes;
  }
  content.status = SaveRead::kLoaded;
  content.fault.clear();
  return content;
}

SaveFileContent ReadSaveFileAt(const Ruleset& rules, const std::string& path) {
  SaveFileContent content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    content.status = error == ENOENT ? SaveRead::kMissing : SaveRead::kBad;
    if (error != ENOENT) content.fault = ErrorText("cannot be opened", error);
    return content;
  }
  std::string text(kReadLimit, '\0');
  std::size_t used = 0;
  while (used < text.size()) {
    const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      content.status = SaveRead::kBad;
      content.fault = ErrorText("cannot be read", error);
      return content;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(used);
  return ParseSaveFile(rules, text);
}

std::string ReplaceFile(const std::string& path, std::string_view bytes, const std::function<void()>& before_rename) {
  // One temporary name per process: a file left by a process that was killed
  // is reused, not piled up, and two processes never share one.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrorText("cannot create " + temp, errno);

  const auto fail = [&](const std::string& what) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return ErrorText(what, error);
  };

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return fail("cannot write " + temp);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot flush " + temp + " to the disk");
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot write " + temp);

  if (before_rename) before_rename();
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path);

  // Make the rename itself durable. Some file systems cannot sync a folder;
  // the new file is in place either way, so a failure here changes nothing.
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  return {};
}

}  // namespace ringcall::career
