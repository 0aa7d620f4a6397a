#pragma once
// The POSIX way to read a file's start and to replace a file durably, behind
// platform::ReadFileStart and platform::ReplaceFileDurably on Linux and on the web.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ringcall::platform::posix {

int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes);
std::string ReplaceFileDurably(const std::string& path, std::string_view bytes,
                               const std::function<void()>& before_rename);

}  // namespace ringcall::platform::posix
