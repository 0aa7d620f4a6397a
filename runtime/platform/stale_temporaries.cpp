#include "runtime/platform/stale_temporaries.h"

#include <charconv>
#include <filesystem>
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
  const std::filesystem::path target = FilePath(path);
  const std::u8string base = target.filename().u8string();
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u8string name = it->path().filename().u8string();
    if (name.size() <= base.size() + kTemporaryMark.size() || !name.starts_with(base)) continue;
    const std::string rest(name.begin() + static_cast<std::ptrdiff_t>(base.size()), name.end());
    if (!rest.starts_with(kTemporaryMark)) continue;
    const std::string_view digits = std::string_view(rest).substr(kTemporaryMark.size());
    std::uint64_t pid = 0;
    const auto [end_of_number, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end_of_number != digits.data() + digits.size()) continue;
    if (pid == self || running(pid)) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

}  // namespace ringcall::platform
