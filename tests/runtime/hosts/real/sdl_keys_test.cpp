// Key-downs as SDL reports them, turned into the virtual-key codes and modifier
// masks the programs latch.
#include "runtime/hosts/real/sdl_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ringcall {
namespace {

struct KeyCase {
  const char* what;
  SDL_Scancode scancode;  // the physical key
  SDL_Keycode sym;        // what the layout puts on it
  Uint16 mod;             // modifier state SDL reports at the key-down
  std::optional<KeyDown> expected;
};

SDL_Keysym Keysym(const KeyCase& c) {
  SDL_Keysym key{};
  key.scancode = c.scancode;
  key.sym = c.sym;
  key.mod = c.mod;
  return key;
}

std::string Show(const std::optional<KeyDown>& key) {
  return key ? std::to_string(key->code) + "/" + std::to_string(key->mask) : std::string("none");
}

constexpr SDL_Keycode kCyrillicA = 0x0430;  // а, on the F key of a Russian layout
constexpr SDL_Keycode kEGrave = 0x00E8;     // è, on the 7 key of a French layout

const KeyCase kCases[] = {
    // Letters by the letter the layout produces.
    {"US x", SDL_SCANCODE_X, SDLK_x, KMOD_NONE, KeyDown{88, 0}},
    {"AZERTY key in the Q place types a", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, KeyDown{65, 0}},
    {"AZERTY key in the A place types q", SDL_SCANCODE_A, SDLK_q, KMOD_NONE, KeyDown{81, 0}},
    {"AZERTY key in the ; place types m", SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_NONE, KeyDown{77, 0}},
    {"AZERTY key in the M place types a comma, no letter", SDL_SCANCODE_M, SDLK_COMMA, KMOD_NONE, KeyDown{188, 0}},
    {"Cyrillic layout: the key's place decides", SDL_SCANCODE_F, kCyrillicA, KMOD_NONE, KeyDown{70, 0}},
    {"letter with Caps Lock and Num Lock on", SDL_SCANCODE_C, SDLK_c, KMOD_CAPS | KMOD_NUM, KeyDown{67, 0}},
    // Main-row digits by the physical key, on any layout.
    {"US 1", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, KeyDown{49, 0}},
    {"AZERTY 1 types &", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, KeyDown{49, 0}},
    {"AZERTY 7 types e grave", SDL_SCANCODE_7, kEGrave, KMOD_NONE, KeyDown{55, 0}},
    {"0", SDL_SCANCODE_0, SDLK_0, KMOD_NONE, KeyDown{48, 0}},
    {"shifted 9", SDL_SCANCODE_9, SDLK_9, KMOD_LSHIFT, KeyDown{57, 1}},
    // Keypad digits 96-105, with Num Lock on or off.
    {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, KeyDown{96, 0}},
    {"keypad 9", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, KeyDown{105, 0}},
    {"keypad period with Num Lock on", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, KeyDown{110, 0}},
    // With Num Lock off the keypad gives the navigation codes, as on Windows.
    {"keypad 1 with Num Lock off is End", SDL_SCANCODE_KP_1, SDLK_END, KMOD_NONE, KeyDown{35, 0}},
    {"keypad 8 with Num Lock off is Up", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, KeyDown{38, 0}},
    {"keypad 5 with Num Lock off is Clear", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, KeyDown{12, 0}},
    {"keypad 9 with Num Lock off is Page Up", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NONE, KeyDown{33, 0}},
    {"keypad 0 with Num Lock off is Insert", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, KeyDown{45, 0}},
    {"keypad period with Num Lock off is Delete", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, KeyDown{46, 0}},
    {"keypad Enter and operators ignore Num Lock", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, KeyDown{107, 0}},
    // Enter (both), Escape, Space, arrows.
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, KeyDown{13, 0}},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, KeyDown{13, 0}},
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, KeyDown{27, 0}},
    {"Shift+Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_RSHIFT, KeyDown{27, 1}},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, KeyDown{32, 0}},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, KeyDown{37, 0}},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, KeyDown{38, 0}},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, KeyDown{39, 0}},
    {"Shift+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LSHIFT, KeyDown{40, 1}},
    // Modifier keys: left and right alike, the mask includes the key's own bit.
    {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, KeyDown{16, 1}},
    {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, KeyDown{16, 1}},
    {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, KeyDown{17, 2}},
    {"right Ctrl, own bit not yet reported", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NONE, KeyDown{17, 2}},
    {"left Alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, KeyDown{18, 4}},
    {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, KeyDown{18, 4}},
    {"Shift pressed while Ctrl is held", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LCTRL | KMOD_LSHIFT, KeyDown{16, 3}},
    // The mask sums Shift, Ctrl and Alt from either side, and nothing else.
    {"Ctrl+X", SDL_SCANCODE_X, SDLK_x, KMOD_RCTRL, KeyDown{88, 2}},
    {"Ctrl+Shift+P", SDL_SCANCODE_P, SDLK_p, KMOD_LCTRL | KMOD_RSHIFT, KeyDown{80, 3}},
    {"Alt+Shift+L", SDL_SCANCODE_L, SDLK_l, KMOD_RALT | KMOD_LSHIFT, KeyDown{76, 5}},
    {"all three", SDL_SCANCODE_H, SDLK_h, KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT, KeyDown{72, 7}},
    {"Windows key held", SDL_SCANCODE_G, SDLK_g, KMOD_LGUI, KeyDown{71, 0}},
    // Keys no program tests still reach the handler, with their Windows codes.
    {"left Windows key", SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI, KeyDown{91, 0}},
    {"right Windows key", SDL_SCANCODE_RGUI, SDLK_RGUI, KMOD_RGUI, KeyDown{92, 0}},
    {"Menu key", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, KMOD_NONE, KeyDown{93, 0}},
    {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NUM, KeyDown{144, 0}},
    {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_NONE, KeyDown{145, 0}},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, KeyDown{20, 0}},
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE, KeyDown{44, 0}},
    // The player's own keys, F1 to F7, which the runtime takes by these codes.
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, KeyDown{112, 0}},
    {"Shift+F2", SDL_SCANCODE_F2, SDLK_F2, KMOD_LSHIFT, KeyDown{113, 1}},
    {"F7", SDL_SCANCODE_F7, SDLK_F7, KMOD_NONE, KeyDown{118, 0}},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, KeyDown{123, 0}},
    {"F13", SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, KeyDown{124, 0}},
    {"F24", SDL_SCANCODE_F24, SDLK_F24, KMOD_NONE, KeyDown{135, 0}},
    {"volume up", SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, KMOD_NONE, KeyDown{175, 0}},
    {"mute", SDL_SCANCODE_AUDIOMUTE, SDLK_AUDIOMUTE, KMOD_NONE, KeyDown{173, 0}},
    {"play/pause", SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, KMOD_NONE, KeyDown{179, 0}},
    {"Ctrl+next track", SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT, KMOD_LCTRL, KeyDown{176, 2}},
    {"German plus key", SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS, KMOD_NONE, KeyDown{187, 0}},
    {"German hash key, by its place", SDL_SCANCODE_BACKSLASH, SDLK_HASH, KMOD_NONE, KeyDown{220, 0}},
    {"ISO key beside left Shift", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, KMOD_NONE, KeyDown{226, 0}},
    // Keys without a Windows code: above 255, distinct per key, never 0.
    {"keypad equals", SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, KMOD_NONE,
     KeyDown{static_cast<std::int16_t>(256 + SDL_SCANCODE_KP_EQUALS), 0}},
    {"power", SDL_SCANCODE_POWER, SDLK_POWER, KMOD_NONE,
     KeyDown{static_cast<std::int16_t>(256 + SDL_SCANCODE_POWER), 0}},
    {"a key SDL cannot name", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, KeyDown{256, 0}},
};

TEST(MapSdlKey, GivesWindowsCodesAndMasks) {
  for (const KeyCase& c : kCases) {
    const std::optional<KeyDown> got = MapSdlKey(Keysym(c));
    EXPECT_EQ(Show(got), Show(c.expected)) << c.what;
  }
}

// Whatever the key and the Num Lock state, the handler gets a key-down with a
// non-zero code, so that it ends a wait for any key and replaces the latched one.
TEST(MapSdlKey, EveryScancodeGivesAKeyDown) {
  for (const Uint16 mod : {Uint16{KMOD_NONE}, Uint16{KMOD_NUM}}) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
      SDL_Keysym key{};
      key.scancode = static_cast<SDL_Scancode>(sc);
      key.sym = SDL_SCANCODE_TO_KEYCODE(key.scancode);
      key.mod = mod;
      const std::optional<KeyDown> got = MapSdlKey(key);
      ASSERT_TRUE(got.has_value()) << "scancode " << sc;
      EXPECT_NE(got->code, 0) << "scancode " << sc << " (" << SDL_GetScancodeName(key.scancode) << ")";
    }
  }
}

}  // namespace
}  // namespace ringcall
