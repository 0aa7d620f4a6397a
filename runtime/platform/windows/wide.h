#pragma once
// UTF-8, the programs' text, to and from UTF-16, the text of the system's
// wide (W) calls; with the system's own conversions, so that no C++ locale
// machinery comes into the programs. Invalid sequences become U+FFFD.
#include <string>
#include <string_view>

namespace ringcall::platform::windows {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace ringcall::platform::windows
