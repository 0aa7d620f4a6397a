#include "runtime/platform/stale_temporaries.h"

#include <charconv>
#include <string_view>

#include "runtime/platform/platform.h"

namespace ringcall::platform {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp";

}  // namespace

std::string TemporaryName(const std::string& path, std::uint64_t pid) {
  return path + std::string(kTemporaryMark) + std::to_string(pid);
}

void RemoveStaleTemporaries(const std::string& path, std::uint64_t self,
                            const std::function<bool(std::uint64_t pid)>& running) {
  // The folder keeps the character that ends it ("saves/", "/", "C:\\"), so
  // that a root stays the root; a bare name lies in the current folder ("").
  const std::size_t cut = path.find_last_of(kFolderEnds);
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  const std::string_view base = std::string_view(path).substr(folder.size());
  for (const std::string& name : FolderEntries(folder)) {
    if (name.size() <= base.size() + kTemporaryMark.size() || !name.starts_with(base)) continue;
    const std::string_view rest = std::string_view(name).substr(base.size());
    if (!rest.starts_with(kTemporaryMark)) continue;
    const std::string_view digits = rest.substr(kTemporaryMark.size());
    std::uint64_t pid = 0;
    const auto [end_of_number, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end_of_number != digits.data() + digits.size()) continue;
    if (pid == self || running(pid)) continue;
    RemoveRegularFile(folder + name);
  }
}

}  // namespace ringcall::platform
