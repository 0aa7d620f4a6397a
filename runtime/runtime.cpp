#include "runtime/runtime.h"

#include <utility>

#include "runtime/audio/mixer.h"
#include "runtime/failure.h"

namespace ringcall {

// The random source starts from the host's time of day: on the real host every
// start draws differently (a drill opened in the first seconds, before any
// reseed, would otherwise repeat its punches from one start to the next); the
// virtual host gives a value made from its seed, so a run repeats exactly.
Runtime::Runtime(Host& host) : host_(host), sound_(host), player_keys_(host, sound_) {
  random_.Reseed(host_.TimeOfDay());
}

std::optional<KeyDown> Runtime::NextProgramKey() {
  if (waiting_) return std::exchange(waiting_, std::nullopt);
  while (const std::optional<KeyDown> key = host_.NextKey()) {
    if (std::optional<KeyDown> passed = player_keys_.Take(*key)) return passed;
  }
  return std::nullopt;
}

void Runtime::PumpEvents() {
  while (const std::optional<KeyDown> key = NextProgramKey()) {
    TraceEvent event;
    event.time = host_.Now();
    event.kind = TraceEvent::Kind::kKey;
    event.value = key->code;
    event.mask = key->mask;
    host_.Trace(event);
    if (handler_) handler_(*key);
  }
}

void Runtime::BetweenPasses(Tick deadline, bool pumping) {
  const bool timed = deadline != kUntilEvent && deadline != kNextMillisecond;
  for (;;) {
    if (pumping && waiting_) return;
    const std::uint64_t ends = host_.mixer().ProgramSoundEnds();
    host_.BetweenPasses(timed ? deadline + player_keys_.stopped_ms() : deadline, pumping);
    // The player's keys are taken here, between the passes, so that they
    // never cause a pass of their own: the wait sleeps on unless a key for the
    // program came, its deadline passed or one of the program's sounds ended.
    if (!pumping) return;
    bool taken = false;
    while (const std::optional<KeyDown> key = host_.NextKey()) {
      taken = true;
      waiting_ = player_keys_.Take(*key);
      if (waiting_) return;  // the next pass's pump delivers it first
    }
    if (!taken || deadline == kNextMillisecond || (timed && Now() >= deadline) ||
        host_.mixer().ProgramSoundEnds() != ends) {
      return;
    }
  }
}

void Runtime::EndProgram() {
  TraceEvent event;
  event.time = host_.Now();
  event.kind = TraceEvent::Kind::kEnd;
  host_.Trace(event);
  throw ProgramEnded{};
}

void Runtime::StartSequence(std::function<void()> sequence) { throw SequenceStart{std::move(sequence)}; }

void Runtime::RunScripts(std::function<void()> script) {
  for (;;) {
    try {
      script();
      // A script that returns leaves the program idle, acting only through its key handler.
      for (;;) {
        PumpEvents();
        BetweenPasses(kUntilEvent, true);
      }
    } catch (SequenceStart& start) {
      script = std::move(start.sequence);
    }
  }
}

}  // namespace ringcall
