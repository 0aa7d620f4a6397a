#pragma once
// Turning SDL key-downs into Windows virtual-key codes and modifier masks.
#include <SDL.h>

#include <optional>

#include "runtime/key_latch.h"

namespace ringcall {

// Keys that have no Windows virtual-key code get this plus their SDL scancode.
inline constexpr std::int16_t kFirstUnnamedKeyCode = 256;

// Letters by the letter the layout produces; main-row digits by physical key;
// keypad digits 96-105 with Num Lock on and the navigation codes (arrows, Home,
// End, Page Up/Down, Insert, Delete, Clear) with it off; both Enter keys 13;
// left and right modifiers alike. The mask is the modifier state at the
// key-down, the modifier's own included. Every key gives a non-zero code.
std::optional<KeyDown> MapSdlKey(const SDL_Keysym& key);

}  // namespace ringcall
