#pragma once
// The simulator's key scripts: timed key-downs and keys pressed after a load.
//
//   1500 esc            key-down at virtual ms 1500
//   +200 ctrl+x         200 ms after the previous line: Ctrl (17/2), then X (88/2)
//   +0 vk88/2           exactly one key-down with that code and mask
//   5000 f4             the function keys f1 to f12 by name
//   60000 pause 3000    the player pauses for 3000 ms: the pause key (F2),
//                       and again 3000 ms later; every later key moves on by
//                       the pause too, so the run is the run without it, shifted
//   on load options.wav +300 down       after every load of options.wav
//   once on load savedgame.wav r        after the first load only
//   # a comment
#include <string>
#include <string_view>
#include <vector>

#include "runtime/key_latch.h"
#include "runtime/tick.h"

namespace ringcall {

struct TimedKey {
  Tick at = 0;
  KeyDown key;
  Tick pause_ms = 0;  // > 0: a pause of this length (VirtualHost::SchedulePause)
};

struct LoadTrigger {
  std::string sound;  // file name, as loaded
  Tick delay = 0;     // ms after the load
  std::vector<KeyDown> keys;
  bool once = false;
};

struct KeyScript {
  std::vector<TimedKey> keys;
  std::vector<LoadTrigger> triggers;
};

// Parses a key script; throws std::invalid_argument naming the line and the fault.
KeyScript ParseKeyScript(std::string_view text);

// The key-downs of one key name or chord ("ctrl+x", "shift+alt+l", "vk88/2").
std::vector<KeyDown> ParseKeyChord(std::string_view chord);

}  // namespace ringcall
