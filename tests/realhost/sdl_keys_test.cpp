// Key-downs as SDL reports them, turned into the virtual-key codes and modifier
// masks the programs latch.
#include "runtime/sdl_keys.h"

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
    {"keypad 1 with Num Lock off", SDL_SCANCODE_KP_1, SDLK_END, KMOD_NONE, KeyDown{97, 0}},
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
    // Keys no program can see are dropped.
    {"Windows key", SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI, std::nullopt},
    {"volume up", SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, KMOD_NONE, std::nullopt},
    {"unknown", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, std::nullopt},
};

TEST(MapSdlKey, GivesWindowsCodesAndMasks) {
  for (const KeyCase& c : kCases) {
    const std::optional<KeyDown> got = MapSdlKey(Keysym(c));
    EXPECT_EQ(Show(got), Show(c.expected)) << c.what;
  }
}

}  // namespace
}  // namespace ringcall
