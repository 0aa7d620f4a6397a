#pragma once
// One program run: the key latch, the shared wait start, the random source and
// the sound device, on top of a host.
#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/host.h"
#include "runtime/key_latch.h"
#include "runtime/player/player_keys.h"
#include "runtime/random_source.h"
#include "runtime/sound_device.h"
#include "runtime/tick.h"

namespace ringcall {

class Runtime {
 public:
  using KeyHandler = std::function<void(KeyDown)>;

  // Seeds the random source from the host's TimeOfDay.
  explicit Runtime(Host& host);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Host& host() { return host_; }
  SoundDevice& sound() { return sound_; }
  RandomSource& random() { return random_; }

  KeyLatch latch;
  // Start of the current timed wait, shared by every wait of the program.
  Tick GWaitStart = 0;

  void SetKeyHandler(KeyHandler handler) { handler_ = std::move(handler); }

  // The player's own keys (pause, volume, help), taken before the handler.
  PlayerKeys& player_keys() { return player_keys_; }

  // Dispatches every queued key-down to the key handler, one at a time, in
  // arrival order, and returns when the queue is empty. The player's own keys
  // are taken on the way and never reach the handler.
  void PumpEvents();
  // The program's clock: the host's, less the time the player paused it.
  Tick Now() { return host_.Now() - player_keys_.stopped_ms(); }
  // Between two passes of a wait (see Host::BetweenPasses); `deadline` is on
  // the program's clock.
  void BetweenPasses(Tick deadline, bool pumping);
  void Reseed() { random_.Reseed(host_.TimeOfDay()); }

  // Ends the program at once: nothing after it runs.
  [[noreturn]] void EndProgram();

  // Starts a sequence that never returns, from inside the key handler. Whatever
  // the handler interrupted would stay suspended for good, so instead of
  // running the sequence on top of it, the runtime unwinds it and runs the
  // sequence in its place: the player hears the same, and a hot key held down
  // for thousands of auto-repeats does not grow the stack.
  [[noreturn]] void StartSequence(std::function<void()> sequence);

  // Runs `script` and every sequence that replaces it, until the program ends
  // (ProgramEnded) or fails (ProgramFailure).
  void RunScripts(std::function<void()> script);

 private:
  struct SequenceStart {
    std::function<void()> sequence;
  };

  // The next key-down for the program's handler; the player's own are taken on the way.
  std::optional<KeyDown> NextProgramKey();

  Host& host_;
  RandomSource random_;
  SoundDevice sound_;
  PlayerKeys player_keys_;
  std::optional<KeyDown> waiting_;  // a key for the program, met between two passes
  KeyHandler handler_;
};

}  // namespace ringcall
