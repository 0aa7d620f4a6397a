#pragma once
// The two-value key latch and the key codes the programs test.
#include <cstdint>

namespace ringcall {

// The last key-down the key handler latched: a Windows virtual-key code and the
// modifier mask (1 Shift, 2 Ctrl, 4 Alt, summed). 0 means none, or consumed.
struct KeyLatch {
  std::int16_t GKeyCode = 0;
  std::int16_t GShift = 0;
};

// One key-down as the host delivers it to the key handler.
struct KeyDown {
  std::int16_t code = 0;
  std::int16_t mask = 0;
  friend bool operator==(const KeyDown&, const KeyDown&) = default;
};

namespace mask {
inline constexpr std::int16_t kShift = 1;
inline constexpr std::int16_t kCtrl = 2;
inline constexpr std::int16_t kAlt = 4;
}  // namespace mask

namespace vk {
inline constexpr std::int16_t kBackspace = 8;
inline constexpr std::int16_t kTab = 9;
inline constexpr std::int16_t kEnter = 13;
inline constexpr std::int16_t kShift = 16;
inline constexpr std::int16_t kCtrl = 17;
inline constexpr std::int16_t kAlt = 18;
inline constexpr std::int16_t kEscape = 27;
inline constexpr std::int16_t kSpace = 32;
inline constexpr std::int16_t kLeft = 37;
inline constexpr std::int16_t kUp = 38;
inline constexpr std::int16_t kRight = 39;
inline constexpr std::int16_t kDown = 40;
inline constexpr std::int16_t kKeypad0 = 96;
inline constexpr std::int16_t kF1 = 112;  // F2 is 113, and so on to F24

// Letters by their upper-case character: Letter('X') == 88.
constexpr std::int16_t Letter(char upper) { return static_cast<std::int16_t>(upper); }
// Digits of the main keyboard row: Digit(1) == 49.
constexpr std::int16_t Digit(int d) { return static_cast<std::int16_t>('0' + d); }

// True for the key codes of the modifier keys themselves.
constexpr bool IsModifierKey(std::int16_t code) { return code == kShift || code == kCtrl || code == kAlt; }
}  // namespace vk

}  // namespace ringcall
