#include "runtime/sdl_keys.h"

namespace ringcall {

namespace {

std::int16_t ModifierMask(Uint16 mod) {
  std::int16_t mask = 0;
  if (mod & KMOD_SHIFT) mask |= mask::kShift;
  if (mod & KMOD_CTRL) mask |= mask::kCtrl;
  if (mod & KMOD_ALT) mask |= mask::kAlt;
  return mask;
}

// The code Windows gives a punctuation key that types `sym` (US positions).
std::int16_t PunctuationCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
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

// True when the key types a character outside ASCII (a Cyrillic or Greek
// letter, say), as opposed to an ASCII character or a key with no character.
bool TypesNonAscii(SDL_Keycode sym) { return sym >= 128 && (sym & SDLK_SCANCODE_MASK) == 0; }

std::int16_t CodeOf(const SDL_Keysym& key) {
  const SDL_Scancode sc = key.scancode;
  const SDL_Keycode sym = key.sym;
  // The main-row digits by position: on layouts whose digit row types other
  // characters unshifted (AZERTY's & é " ...) the keys still give 48-57.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<std::int16_t>('1' + (sc - SDL_SCANCODE_1));
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return static_cast<std::int16_t>(97 + (sc - SDL_SCANCODE_KP_1));
  if (sc == SDL_SCANCODE_KP_0) return 96;
  // Letters by the letter the layout puts on the key: AZERTY's key in the Q
  // position gives A (65), and its key in the M position, which types a comma,
  // gives no letter at all.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<std::int16_t>('A' + (sym - SDLK_a));
  if (const std::int16_t code = PunctuationCode(sym)) return code;
  // A layout whose keys type no Latin letters (Cyrillic, Greek): the key's
  // position decides, as the US letter or punctuation in that place.
  if (TypesNonAscii(sym)) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<std::int16_t>('A' + (sc - SDL_SCANCODE_A));
    switch (sc) {
      case SDL_SCANCODE_SEMICOLON: return 186;
      case SDL_SCANCODE_EQUALS: return 187;
      case SDL_SCANCODE_COMMA: return 188;
      case SDL_SCANCODE_MINUS: return 189;
      case SDL_SCANCODE_PERIOD: return 190;
      case SDL_SCANCODE_SLASH: return 191;
      case SDL_SCANCODE_GRAVE: return 192;
      case SDL_SCANCODE_LEFTBRACKET: return 219;
      case SDL_SCANCODE_BACKSLASH: return 220;
      case SDL_SCANCODE_RIGHTBRACKET: return 221;
      case SDL_SCANCODE_APOSTROPHE: return 222;
      default: return 0;
    }
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<std::int16_t>(112 + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_RETURN:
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
    case SDL_SCANCODE_PAUSE: return 19;
    case SDL_SCANCODE_CAPSLOCK: return 20;
    case SDL_SCANCODE_PAGEUP: return 33;
    case SDL_SCANCODE_PAGEDOWN: return 34;
    case SDL_SCANCODE_END: return 35;
    case SDL_SCANCODE_HOME: return 36;
    case SDL_SCANCODE_INSERT: return 45;
    case SDL_SCANCODE_DELETE: return 46;
    case SDL_SCANCODE_KP_MULTIPLY: return 106;
    case SDL_SCANCODE_KP_PLUS: return 107;
    case SDL_SCANCODE_KP_MINUS: return 109;
    case SDL_SCANCODE_KP_PERIOD: return 110;
    case SDL_SCANCODE_KP_DIVIDE: return 111;
    default: return 0;
  }
}

}  // namespace

std::optional<KeyDown> MapSdlKey(const SDL_Keysym& key) {
  const std::int16_t code = CodeOf(key);
  if (code == 0) return std::nullopt;
  std::int16_t m = ModifierMask(key.mod);
  // A modifier's own key-down carries its bit, whatever the platform reported.
  if (code == vk::kShift) m |= mask::kShift;
  if (code == vk::kCtrl) m |= mask::kCtrl;
  if (code == vk::kAlt) m |= mask::kAlt;
  return KeyDown{code, m};
}

}  // namespace ringcall
