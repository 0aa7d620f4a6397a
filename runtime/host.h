#pragma once
// The host a program runs on: the real one (window, keyboard, sound device) or
// the virtual one (virtual clock, scripted keys, trace). Scripts never see it;
// they go through the runtime's primitives.
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/key_latch.h"
#include "runtime/tick.h"
#include "runtime/trace.h"

namespace ringcall {

class Mixer;

// What a wait tells the host about when its end test can next come true.
inline constexpr Tick kUntilEvent = std::numeric_limits<Tick>::max();           // only a key or a sound's end
inline constexpr Tick kNextMillisecond = std::numeric_limits<Tick>::max() - 1;  // unknown: look again soon

class Host {
 public:
  virtual ~Host() = default;

  // Shows the program's window (maximised, captioned "Form1") and opens the
  // sound device bound to it. Throws ProgramFailure when either is impossible.
  virtual void Open() = 0;

  // The millisecond tick.
  virtual Tick Now() = 0;

  // Takes the next queued key-down, in arrival order; other window events met
  // on the way are handled by the host (focus, close).
  virtual std::optional<KeyDown> NextKey() = 0;

  // Called between two passes of a wait. `deadline` is the earliest tick at
  // which the wait's end test can come true by time alone (or kUntilEvent /
  // kNextMillisecond). `pumping` says whether the next pass pumps events.
  // The real host sleeps until the deadline, a key or window event, or the
  // end of a sound, whichever comes first (looking again at least every
  // 20 ms); the virtual host advances its clock.
  virtual void BetweenPasses(Tick deadline, bool pumping) = 0;

  // The folder that holds the sound files, without a trailing separator.
  virtual std::string ProgramFolder() const = 0;

  // Bits of the time of day, mixed into the random source at start-up and by
  // Reseed. The virtual host answers from its seed and the program's clock.
  virtual std::uint64_t TimeOfDay() = 0;

  // The program's clock has stood still for `total_ms` in all (the player
  // paused it): the virtual host's TimeOfDay leaves that time out, so that a
  // run with a pause draws what the same run without it draws.
  virtual void ProgramClockStopped(Tick /*total_ms*/) {}

  // The file that keeps the player's settings (the volume levels) from one
  // start to the next; empty when none is kept.
  virtual std::string SettingsFile() { return {}; }

  // The mixer behind the sound device.
  virtual Mixer& mixer() = 0;

  // Every channel operation and delivered key, for the virtual host's trace.
  virtual void Trace(const TraceEvent&) {}

  // Reports a failure that stopped the program: one line, with the cause.
  virtual void ReportFailure(const std::string& message) = 0;

  // Reports a problem the program goes on after (a save file that could not be
  // read or written): one line on stderr, and a message box when asked.
  virtual void Warn(const std::string& message, bool message_box) = 0;
};

}  // namespace ringcall
