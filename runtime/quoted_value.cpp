#include "runtime/quoted_value.h"

#include <cstdint>

namespace ringcall {

namespace {

// The length of the valid UTF-8 character at the start of `text`, with its
// code point in `code`; 0 when the first byte does not begin one (a stray
// continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
std::size_t CharacterAt(std::string_view text, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  // The sequences by their lead byte: its marker bits, its length, and the
  // least code point that needs that length.
  struct Form {
    std::uint8_t mask, marker;
    std::size_t length;
    char32_t least;
  };
  static constexpr Form kForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if ((lead & f.mask) == f.marker) form = &f;
  }
  if (form == nullptr) return 0;
  const std::size_t length = form->length;
  const char32_t least = form->least;
  code = lead & static_cast<std::uint8_t>(~form->mask);
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

std::string QuotedValue(std::string_view value) {
  std::string out = "\"";
  std::size_t shown = 0;
  std::size_t pos = 0;
  while (pos < value.size() && shown < kQuotedCharacters) {
    char32_t code = 0;
    const std::size_t length = CharacterAt(value.substr(pos), code);
    if (length == 0 || IsControl(code)) {
      out += '?';
      pos += length == 0 ? 1 : length;
    } else {
      out.append(value.substr(pos, length));
      pos += length;
    }
    ++shown;
  }
  if (pos < value.size()) out += "...";
  return out + "\"";
}

}  // namespace ringcall
