#include "runtime/runtime.h"

#include "runtime/failure.h"

namespace ringcall {

// The random source starts from the host's time of day: on the real host every
// start draws differently (a drill opened in the first seconds, before any
// reseed, would otherwise repeat its punches from one start to the next); the
// virtual host gives a value made from its seed, so a run repeats exactly.
Runtime::Runtime(Host& host) : host_(host), sound_(host) { random_.Reseed(host_.TimeOfDay()); }

void Runtime::PumpEvents() {
  while (const std::optional<KeyDown> key = host_.NextKey()) {
    TraceEvent event;
    event.time = host_.Now();
    event.kind = TraceEvent::Kind::kKey;
    event.value = key->code;
    event.mask = key->mask;
    host_.Trace(event);
    if (handler_) handler_(*key);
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
