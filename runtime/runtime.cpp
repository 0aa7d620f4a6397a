#include "runtime/runtime.h"

#include "runtime/failure.h"

namespace ringcall {

Runtime::Runtime(Host& host) : host_(host), sound_(host) {}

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
