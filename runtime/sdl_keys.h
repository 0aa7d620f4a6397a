#pragma once
// Turning SDL key-downs into Windows virtual-key codes and modifier masks.
#include <SDL.h>

#include <optional>

#include "runtime/key_latch.h"

namespace ringcall {

// Letters by the letter the layout produces; main-row digits by physical key;
// keypad digits 96-105; both Enter keys 13; left and right modifiers alike.
// The mask is the modifier state at the key-down, the modifier's own included.
// Keys with no virtual-key code give nothing.
std::optional<KeyDown> MapSdlKey(const SDL_Keysym& key);

}  // namespace ringcall
