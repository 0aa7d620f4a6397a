#pragma once
// The POSIX way to read a file's start, to replace a file durably and to read
// the process's processor time, behind platform::ReadFileStart,
// platform::ReplaceFileDurably and platform::ProcessorSeconds on Linux and on
// the web.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ringcall::platform::posix {

int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes);
std::string ReplaceFileDurably(const std::string& path, std::string_view bytes,
                               const std::function<void()>& before_rename);
double ProcessorSeconds();

}  // namespace ringcall::platform::posix
