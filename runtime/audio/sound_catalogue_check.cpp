#include "runtime/audio/sound_catalogue_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/audio/sound_loader.h"
#include "runtime/platform/platform.h"

namespace ringcall {

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The reason the file cannot be loaded, or "" when its headers are sound.
// For a WAV file, one read of the file's first bytes holds the RIFF header
// and, in nearly every file, the format chunk and the data chunk's header;
// chunks further in are reached by seeking, never by reading what lies
// between. An Ogg Vorbis file is read whole, for its pages' checksums.
std::string HeaderProblem(const std::string& path) {
  std::FILE* file = platform::OpenForReading(path);
  if (file == nullptr) return errno == ENOENT ? "file not found" : std::strerror(errno);
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return errno == EISDIR ? "a folder, not a sound file" : "cannot read the file";
  }
  const long size = std::ftell(file);
  if (size < 0) {
    return platform::IsFolder(path) ? "a folder, not a sound file" : "cannot read the file";
  }
  if (static_cast<std::uint64_t>(size) > kMaxSoundFileBytes) {
    // A folder opens, and seems endless.
    return platform::IsFolder(path) ? "a folder, not a sound file" : "file too large";
  }
  std::rewind(file);
  unsigned char start[256];
  const std::size_t have = std::fread(start, 1, sizeof start, file);
  if (std::ferror(file) != 0) {
    return platform::IsFolder(path) ? "a folder, not a sound file" : "cannot read the file";
  }
  if (IsOggVorbisFile({start, have}, path)) {
    // Every page is read: its checksum is how a damaged Ogg file shows
    // without decoding it, and the compressed files are small.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // (copy, not memcpy: an empty file has no buffer to copy into)
    std::copy(start, start + std::min(have, bytes.size()), bytes.begin());
    if (bytes.size() > have && std::fread(bytes.data() + have, 1, bytes.size() - have, file) != bytes.size() - have) {
      return "cannot read the file";
    }
    return OggVorbisFileProblem(bytes);
  }
  if (have < 12) return "file too short for a WAV header";
  if (std::memcmp(start, "RIFF", 4) != 0 || std::memcmp(start + 8, "WAVE", 4) != 0) return "not a RIFF WAVE file";
  // `count` bytes at `pos`, from the first read where it holds them.
  const auto read_at = [&](std::uint64_t pos, unsigned char* out, std::size_t count) {
    if (pos + count <= have) {
      std::memcpy(out, start + pos, count);
      return true;
    }
    return std::fseek(file, static_cast<long>(pos), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
  };
  bool have_fmt = false;
  unsigned char fmt[16];
  std::uint64_t pos = 12;
  while (pos + 8 <= static_cast<std::uint64_t>(size)) {
    unsigned char head[8];
    if (!read_at(pos, head, 8)) return "cannot read the file";
    const std::uint32_t chunk = Le32(head + 4);
    const std::uint64_t left = static_cast<std::uint64_t>(size) - pos - 8;
    const bool is_fmt = std::memcmp(head, "fmt ", 4) == 0;
    const bool is_data = std::memcmp(head, "data", 4) == 0;
    if (chunk > left) {
      if (is_data) return "data chunk runs past the end of the file";
      if (is_fmt) return "format chunk runs past the end of the file";
      return "a chunk runs past the end of the file";
    }
    if (is_fmt && !have_fmt) {
      if (chunk < 16) return "format chunk too short";
      if (!read_at(pos + 8, fmt, 16)) return "cannot read the file";
      const std::uint16_t channels = Le16(fmt + 2);
      const std::uint32_t rate = Le32(fmt + 4);
      if (channels == 0) return "format chunk declares zero channels";
      if (channels > 2) return "only mono and stereo sounds are supported";
      if (rate < 1000 || rate > 384000) return "sample rate out of range";
      if (Le16(fmt + 12) == 0) return "format chunk declares a block align of zero";
      have_fmt = true;
    }
    if (is_data) {
      if (!have_fmt) return "data chunk before the format chunk";
      if (chunk == 0) return "no sound data: the data chunk holds not one whole frame";
      return DecodedLengthProblem(fmt, chunk);
    }
    pos += 8 + static_cast<std::uint64_t>(chunk) + (chunk & 1u);
  }
  return have_fmt ? "no data chunk" : "no format chunk";
}

}  // namespace

std::vector<SoundFileProblem> CheckSoundFiles(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<SoundFileProblem> problems;
  for (const std::string& name : names) {
    const std::string path = FindSoundFile(folder + platform::kPathSeparator + name);
    std::string reason = HeaderProblem(path);
    if (!reason.empty()) problems.push_back({path, std::move(reason)});
  }
  return problems;
}

std::string DescribeSoundFileProblems(const std::vector<SoundFileProblem>& problems) {
  std::string line;
  if (problems.size() == 1) {
    line = "cannot load sound file ";
  } else {
    line = "cannot load " + std::to_string(problems.size()) + " sound files: ";
  }
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) line += "; ";
    line += problems[i].path + ": " + problems[i].reason;
  }
  return line;
}

}  // namespace ringcall
