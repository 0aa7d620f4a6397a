#pragma once
// A value that came from outside the program (a field of a save file, an
// option or variable the player gave), quoted for a report line that is
// printed, shown and spoken: never longer than a short phrase, and always
// valid UTF-8 whatever bytes the value held.
#include <cstddef>
#include <string>
#include <string_view>

namespace ringcall {

// Characters of a value that a report quotes; a longer value is cut, and "..." follows.
inline constexpr std::size_t kQuotedCharacters = 24;

// `value` in double quotes: at most kQuotedCharacters characters (whole UTF-8
// characters, never part of one), then "..." when it was longer. A byte that
// is not part of a valid UTF-8 character, and a control character, show as "?".
std::string QuotedValue(std::string_view value);

}  // namespace ringcall
