// The platform layer on Linux and other POSIX systems.
#include <SDL.h>

#include <filesystem>

#include "runtime/platform/platform.h"
#include "runtime/platform/posix/files.h"

namespace ringcall::platform {

const char kPathSeparator = '/';
const char* const kFolderEnds = "/";

// SDL mixes on an audio thread of its own, and 256 frames (5.3 ms at 48 kHz)
// keep a key's sound close to the key.
const PlatformTraits kTraits{.default_period_frames = 256, .decode_sounds_ahead = false};

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string ExecutableFolder() {
  if (char* base = SDL_GetBasePath()) {
    std::string folder(base);
    SDL_free(base);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path().string();
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : here.string();
}

void PrepareProcess() {}

// SDL's wait is woken by events pushed from other threads.
void WaitForEvent(int ms) { SDL_WaitEventTimeout(nullptr, ms); }
void WakeEventWait() {}

int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes) {
  return posix::ReadFileStart(path, limit, bytes);
}

std::string ReplaceFileDurably(const std::string& path, std::string_view bytes,
                               const std::function<void()>& before_rename) {
  return posix::ReplaceFileDurably(path, bytes, before_rename);
}

double ProcessorSeconds() { return posix::ProcessorSeconds(); }

}  // namespace ringcall::platform
