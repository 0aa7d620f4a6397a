// The platform layer on Linux and other POSIX systems.
#include <SDL.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/posix/files.h"

namespace ringcall::platform {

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

}  // namespace ringcall::platform
