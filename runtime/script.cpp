/*
 * Runs a script's waits and sound cues as loops that test an end condition, then give up the
 * processor through Runtime::BetweenPasses. Timed loops other than WaitUntilPast measure from
 * GWaitStart, which lives in the Runtime, so a skip rule or a key handler run by the pump can move
 * or end a wait in progress. A wait meant to continue from an earlier start must therefore run
 * before any call that sets GWaitStart anew.
 */
#include "runtime/script.h"

namespace ringcall {

Script::Script(Runtime& runtime)
    : GKeyCode(runtime.latch.GKeyCode), GShift(runtime.latch.GShift), GWaitStart(runtime.GWaitStart), rt_(runtime) {}

void Script::ApplySkip(const Skip& skip) {
  if (skip.keys.empty() || !skip.keys.Matches(rt_.latch)) return;
  for (SoundChannel* c : skip.stops) {
    if (c != nullptr) StopSound(*c);
  }
  if (skip.ends_wait) GWaitStart = kLongAgo;
}

void Script::TimedWait(int ms, const Skip& skip) {
  GWaitStart = GetTickCount();
  ContinueTimedWait(ms, skip);
}

void Script::ContinueTimedWait(int ms, const Skip& skip) {
  for (;;) {
    PumpEvents();
    ApplySkip(skip);
    if (GetTickCount() > GWaitStart + ms) return;
    // The end test is strict, so the deadline is one tick later: from 1000 with ms = 100, tick
    // 1100 still waits and 1101 returns.
    rt_.BetweenPasses(GWaitStart + ms + 1, true);
  }
}

// `start` is a copy, so a handler that changes GWaitStart cannot shorten this wait.
void Script::WaitUntilPast(Tick start, int ms) {
  for (;;) {
    PumpEvents();
    if (GetTickCount() > start + ms) return;
    rt_.BetweenPasses(start + ms + 1, true);
  }
}

void Script::BusyWait(int ms) {
  GWaitStart = GetTickCount();
  for (;;) {
    if (GetTickCount() > GWaitStart + ms) return;
    rt_.BetweenPasses(GWaitStart + ms + 1, false);
  }
}

void Script::PlayFor(SoundChannel& c, int ms, const Skip& skip) {
  GWaitStart = GetTickCount();
  PlayOnce(c);
  ContinueTimedWait(ms, skip);
}

void Script::HoldPlaying(std::initializer_list<SoundChannel*> channels, int ms, const KeyTest& stop) {
  GWaitStart = GetTickCount();
  for (;;) {
    PumpEvents();
    // Played before the stop test, so a matching key leaves the channels stopped when the wait
    // returns in this same pass.
    for (SoundChannel* c : channels) PlayOnce(*c);
    if (stop.Matches(rt_.latch)) {
      for (SoundChannel* c : channels) StopSound(*c);
      GWaitStart = kLongAgo;
    }
    if (GetTickCount() > GWaitStart + ms) return;
    rt_.BetweenPasses(GWaitStart + ms + 1, true);
  }
}

void Script::WaitWhilePlaying(SoundChannel& c, const KeyTest& stop, const std::function<void()>& on_stop) {
  for (;;) {
    PumpEvents();
    if (stop.Matches(rt_.latch)) {
      StopSound(c);
      // The key stays latched: if `on_stop` starts `c` again without consuming it, the next pass
      // stops `c` and runs `on_stop` again.
      if (on_stop) on_stop();
    }
    if (!IsPlaying(c)) return;
    rt_.BetweenPasses(kUntilEvent, true);
  }
}

void Script::BusyWaitWhilePlaying(SoundChannel& c) {
  while (IsPlaying(c)) rt_.BetweenPasses(kUntilEvent, false);
}

void Script::CueAndWait(SoundChannel& c, std::string_view name, const KeyTest& stop) {
  LoadSound(c, name);
  PlayOnce(c);
  WaitWhilePlaying(c, stop);
}

void Script::PumpWhilePlaying(SoundChannel& c, const std::function<void()>& each_pass) {
  for (;;) {
    PumpEvents();
    each_pass();
    if (!IsPlaying(c)) return;
    rt_.BetweenPasses(kUntilEvent, true);
  }
}

void Script::PumpUntilPast(int ms, const std::function<void()>& each_pass) {
  for (;;) {
    PumpEvents();
    each_pass();
    if (GetTickCount() > GWaitStart + ms) return;
    rt_.BetweenPasses(GWaitStart + ms + 1, true);
  }
}

void Script::PumpWhile(const std::function<bool()>& go_on) {
  for (;;) {
    PumpEvents();
    if (!go_on()) return;
    // `go_on` may depend on anything, so it is asked again each millisecond rather than only after
    // an event.
    rt_.BetweenPasses(kNextMillisecond, true);
  }
}

void Script::WaitForKey(const KeyTest& keys) {
  for (;;) {
    PumpEvents();
    if (keys.Matches(rt_.latch)) return;
    rt_.BetweenPasses(kUntilEvent, true);
  }
}

void Script::StereoPair(SoundChannel& right, SoundChannel& left, std::string_view name, const PairOptions& options) {
  const auto start = [&](SoundChannel& c) { options.loop ? PlayLoop(c) : PlayOnce(c); };
  LoadSound(right, name);
  SetPan(right, 1800);
  if (options.volume) SetVolume(right, *options.volume);
  if (options.right_volume) SetVolume(right, *options.right_volume);
  GWaitStart = GetTickCount();
  start(right);
  // The gap counts from just before the right copy starts; loading the left copy afterwards adds
  // to it. A gap of 0 still waits for the next tick.
  if (options.gap_ms >= 0) ContinueTimedWait(options.gap_ms, options.skip);
  LoadSound(left, name);
  SetPan(left, -1800);
  if (options.volume) SetVolume(left, *options.volume);
  start(left);
}

// `step` must be positive. With step 100 and floor -3000 the levels run -50, -150 ... -2950, each
// held about 101 ms.
void Script::FadePair(SoundChannel& a, SoundChannel& b, int step, int floor, const KeyTest& skip) {
  int v = -50;
  do {
    GWaitStart = GetTickCount();
    SetVolume(a, v);
    SetVolume(b, v);
    for (;;) {
      PumpEvents();
      if (skip.Matches(rt_.latch)) v = -3050;  // the current 100 ms still runs out
      if (GetTickCount() > GWaitStart + 100) break;
      rt_.BetweenPasses(GWaitStart + 101, true);
    }
    v -= step;
  } while (v >= floor);
  StopSound(a);
  StopSound(b);
}

void Script::SweepPan(SoundChannel& c, int from, int to, int step) {
  // A zero step would never reach `to`.
  if (step == 0) return;
  for (int p = from; step > 0 ? p <= to : p >= to; p += step) SetPan(c, p);
}

void Script::StepPan(SoundChannel& c, int from, int to, int step, int ms) {
  if (step == 0) return;
  for (int p = from; step > 0 ? p <= to : p >= to; p += step) {
    SetPan(c, p);
    // The wait comes before the play, so the first sound starts `ms` after its pan is set, and the
    // last is still playing on return.
    BusyWait(ms);
    PlayOnce(c);
  }
}

}  // namespace ringcall
