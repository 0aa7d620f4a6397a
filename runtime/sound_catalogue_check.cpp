/*
 * Finds out which sound files a program could not load, without decoding them. Each name is joined
 * to the folder and its file's RIFF chunks are walked from header to header until a data chunk is
 * reached or a rule is broken; the first broken rule becomes that file's reason. Files with a
 * reason are collected in the order given, and the collected list can then be turned into one line
 * of text.
 */
#include "runtime/sound_catalogue_check.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/wav_loader.h"

namespace ringcall {

namespace {

// Built byte by byte, so the machine's byte order and alignment do not matter: hex 10 00 00 00
// gives 16. Each byte is widened first because shifting a plain int by 24 could overflow.
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The reason the file cannot be loaded, or "" when its headers are sound.
// Reads a few dozen bytes per chunk header; chunk bodies other than the
// format chunk are skipped by seeking.
std::string HeaderProblem(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return "a folder, not a sound file";
  // Cleared so that an older error is not blamed on this open; a failure that sets no errno is
  // reported as not found.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno == ENOENT || errno == 0 ? "file not found" : std::strerror(errno);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return "cannot read the file";
  if (static_cast<std::uint64_t>(size) > kMaxWavFileBytes) return "file too large";
  in.seekg(0);
  unsigned char riff[12];
  if (size < 12 || !in.read(reinterpret_cast<char*>(riff), 12)) return "file too short for a WAV header";
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return "not a RIFF WAVE file";
  bool have_fmt = false;
  std::uint64_t pos = 12;
  while (pos + 8 <= static_cast<std::uint64_t>(size)) {
    unsigned char head[8];
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char*>(head), 8)) return "cannot read the file";
    const std::uint32_t chunk = Le32(head + 4);
    // Cannot wrap below zero: the loop condition has already placed pos + 8 within the file.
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
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return "cannot read the file";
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
      return "";
    }
    // Chunk bodies are padded to an even length, and the size field leaves the pad byte out: a
    // 5-byte chunk at 12 puts the next header at 12 + 8 + 5 + 1 = 26.
    pos += 8 + static_cast<std::uint64_t>(chunk) + (chunk & 1u);
  }
  return have_fmt ? "no data chunk" : "no format chunk";
}

}  // namespace

std::vector<SoundFileProblem> CheckSoundFiles(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<SoundFileProblem> problems;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    std::string reason = HeaderProblem(path);
    if (!reason.empty()) problems.push_back({path, std::move(reason)});
  }
  return problems;
}

// Anything but exactly one problem takes the counted form, as in "cannot load 2 sound files:
// a.wav: file not found; b.wav: file too large".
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
