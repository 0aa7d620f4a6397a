#include "runtime/hosts/real/sdl_keys.h"

namespace ringcall {

namespace {

std::int16_t ModifierMask(Uint16 mod) {
  std::int16_t mask = 0;
  if (mod & KMOD_SHIFT) mask |= mask::kShift;
  if (mod & KMOD_CTRL) mask |= mask::kCtrl;
  if (mod & KMOD_ALT) mask |= mask::kAlt;
  return mask;
}

// The code Windows gives a punctuation key that types `sym` (US positions;
// "+" is the plus key on every layout).
std::int16_t PunctuationCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS:
    case SDLK_PLUS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return 0;
  }
}

// The code of the punctuation key in this place on a US keyboard.
std::int16_t PunctuationPlaceCode(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_GRAVE: return 192;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 220;  // the same place on US and ISO boards
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_APOSTROPHE: return 222;
    case SDL_SCANCODE_NONUSBACKSLASH: return 226;  // the extra key beside left Shift
    default: return 0;
  }
}

// True when the key types a character outside ASCII (a Cyrillic or Greek
// letter, say), as opposed to an ASCII character or a key with no character.
bool TypesNonAscii(SDL_Keycode sym) { return sym >= 128 && (sym & SDLK_SCANCODE_MASK) == 0; }

// Keypad keys with Num Lock off give the codes of the keys printed under the
// digits, as on Windows.
std::int16_t KeypadNavigationCode(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_0: return 45;       // Insert
    case SDL_SCANCODE_KP_1: return 35;       // End
    case SDL_SCANCODE_KP_2: return 40;       // Down
    case SDL_SCANCODE_KP_3: return 34;       // Page Down
    case SDL_SCANCODE_KP_4: return 37;       // Left
    case SDL_SCANCODE_KP_5: return 12;       // Clear
    case SDL_SCANCODE_KP_6: return 39;       // Right
    case SDL_SCANCODE_KP_7: return 36;       // Home
    case SDL_SCANCODE_KP_8: return 38;       // Up
    case SDL_SCANCODE_KP_9: return 33;       // Page Up
    case SDL_SCANCODE_KP_PERIOD: return 46;  // Delete
    default: return 0;
  }
}

// Keys with no character: controls, lock keys, function keys, media keys.
std::int16_t NamedKeyCode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<std::int16_t>(112 + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return static_cast<std::int16_t>(124 + (sc - SDL_SCANCODE_F13));
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return vk::kEnter;
    case SDL_SCANCODE_ESCAPE: return vk::kEscape;
    case SDL_SCANCODE_SPACE: return vk::kSpace;
    case SDL_SCANCODE_BACKSPACE: return vk::kBackspace;
    case SDL_SCANCODE_TAB: return vk::kTab;
    case SDL_SCANCODE_LEFT: return vk::kLeft;
    case SDL_SCANCODE_UP: return vk::kUp;
    case SDL_SCANCODE_RIGHT: return vk::kRight;
    case SDL_SCANCODE_DOWN: return vk::kDown;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return vk::kShift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return vk::kCtrl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return vk::kAlt;
    case SDL_SCANCODE_CANCEL: return 3;
    case SDL_SCANCODE_CLEAR: return 12;
    case SDL_SCANCODE_PAUSE: return 19;
    case SDL_SCANCODE_CAPSLOCK: return 20;
    case SDL_SCANCODE_LANG1: return 21;  // Hangul / Kana
    case SDL_SCANCODE_LANG2: return 25;  // Hanja / Kanji
    case SDL_SCANCODE_PAGEUP: return 33;
    case SDL_SCANCODE_PAGEDOWN: return 34;
    case SDL_SCANCODE_END: return 35;
    case SDL_SCANCODE_HOME: return 36;
    case SDL_SCANCODE_SELECT: return 41;
    case SDL_SCANCODE_EXECUTE: return 43;
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SYSREQ: return 44;
    case SDL_SCANCODE_INSERT: return 45;
    case SDL_SCANCODE_DELETE: return 46;
    case SDL_SCANCODE_HELP: return 47;
    case SDL_SCANCODE_LGUI: return 91;
    case SDL_SCANCODE_RGUI: return 92;
    case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_MENU: return 93;
    case SDL_SCANCODE_SLEEP: return 95;
    case SDL_SCANCODE_KP_MULTIPLY: return 106;
    case SDL_SCANCODE_KP_PLUS: return 107;
    case SDL_SCANCODE_SEPARATOR: return 108;
    case SDL_SCANCODE_KP_MINUS: return 109;
    case SDL_SCANCODE_KP_DECIMAL: return 110;
    case SDL_SCANCODE_KP_DIVIDE: return 111;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
    case SDL_SCANCODE_SCROLLLOCK: return 145;
    case SDL_SCANCODE_AC_BACK: return 166;
    case SDL_SCANCODE_AC_FORWARD: return 167;
    case SDL_SCANCODE_AC_REFRESH: return 168;
    case SDL_SCANCODE_AC_STOP: return 169;
    case SDL_SCANCODE_AC_SEARCH: return 170;
    case SDL_SCANCODE_AC_BOOKMARKS: return 171;
    case SDL_SCANCODE_AC_HOME: return 172;
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE: return 173;
    case SDL_SCANCODE_VOLUMEDOWN: return 174;
    case SDL_SCANCODE_VOLUMEUP: return 175;
    case SDL_SCANCODE_AUDIONEXT: return 176;
    case SDL_SCANCODE_AUDIOPREV: return 177;
    case SDL_SCANCODE_AUDIOSTOP: return 178;
    case SDL_SCANCODE_AUDIOPLAY: return 179;
    case SDL_SCANCODE_MAIL: return 180;
    case SDL_SCANCODE_MEDIASELECT: return 181;
    case SDL_SCANCODE_APP1:
    case SDL_SCANCODE_COMPUTER: return 182;
    case SDL_SCANCODE_APP2:
    case SDL_SCANCODE_CALCULATOR: return 183;
    case SDL_SCANCODE_CRSEL: return 247;
    case SDL_SCANCODE_EXSEL: return 248;
    default: return 0;
  }
}

std::int16_t CodeOf(const SDL_Keysym& key) {
  const SDL_Scancode sc = key.scancode;
  const SDL_Keycode sym = key.sym;
  // The main-row digits by position: on layouts whose digit row types other
  // characters unshifted (AZERTY's & é " ...) the keys still give 48-57.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<std::int16_t>('1' + (sc - SDL_SCANCODE_1));
  if (sc == SDL_SCANCODE_0) return '0';
  if ((key.mod & KMOD_NUM) == 0) {
    if (const std::int16_t code = KeypadNavigationCode(sc)) return code;
  }
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return static_cast<std::int16_t>(97 + (sc - SDL_SCANCODE_KP_1));
  if (sc == SDL_SCANCODE_KP_0) return 96;
  if (sc == SDL_SCANCODE_KP_PERIOD) return 110;
  // Letters by the letter the layout puts on the key: AZERTY's key in the Q
  // position gives A (65), and its key in the M position, which types a comma,
  // gives no letter at all.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<std::int16_t>('A' + (sym - SDLK_a));
  if (const std::int16_t code = PunctuationCode(sym)) return code;
  // A layout whose keys type no Latin letters (Cyrillic, Greek): the key's
  // position decides, as the US letter in that place.
  if (TypesNonAscii(sym) && sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    return static_cast<std::int16_t>('A' + (sc - SDL_SCANCODE_A));
  }
  if (const std::int16_t code = NamedKeyCode(sc)) return code;
  // Punctuation keys whose character has no code of its own (German "#",
  // a dead accent) by their place.
  if (const std::int16_t code = PunctuationPlaceCode(sc)) return code;
  // Every other key, even one SDL cannot name, still reaches the handler: above
  // the 0-255 range of Windows codes, so that it matches no key a program tests.
  return static_cast<std::int16_t>(kFirstUnnamedKeyCode + sc);
}

}  // namespace

std::optional<KeyDown> MapSdlKey(const SDL_Keysym& key) {
  const std::int16_t code = CodeOf(key);
  std::int16_t m = ModifierMask(key.mod);
  // A modifier's own key-down carries its bit, whatever the platform reported.
  if (code == vk::kShift) m |= mask::kShift;
  if (code == vk::kCtrl) m |= mask::kCtrl;
  if (code == vk::kAlt) m |= mask::kAlt;
  return KeyDown{code, m};
}

}  // namespace ringcall
