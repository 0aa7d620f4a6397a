#pragma once
// What a program does to its channels and keys, as the virtual host records it.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/tick.h"

namespace ringcall {

struct TraceEvent {
  enum class Kind : std::uint8_t {
    kLoad,       // channel, text = file name
    kPlayOnce,   // channel
    kPlayLoop,   // channel
    kStop,       // channel
    kPan,        // channel, value
    kVolume,     // channel, value
    kFrequency,  // channel, value
    kKey,        // value = key code, mask
    kEnd,        // EndProgram
    kPause,      // the player paused the program: its clock and channels stand still
    kResume,     // ... and they go on from where they stood
  };

  Tick time = 0;
  Kind kind = Kind::kEnd;
  std::string_view channel;  // the channel's name, as the scripts write it
  std::string_view text;     // file name of a load
  int value = 0;
  int mask = 0;
};

// One trace line: "T CHANNEL load FILE", "T key CODE MASK", "T end", ...
std::string FormatTraceLine(const TraceEvent& event);

// Receives every trace event as it happens.
class TraceObserver {
 public:
  virtual ~TraceObserver() = default;
  virtual void OnTrace(const TraceEvent& event) = 0;
};

}  // namespace ringcall
