#pragma once
// The vocabulary every program script is written in: the latch, the channel
// operations, the host services, and the waits and cue patterns.
//
// Every wait is a loop of passes. A pumping pass pumps events first, then
// applies its key tests, then reads the tick or the channel's status for its
// end test, so a key the pump delivers acts in the same pass. No wait clears
// the latch: a key that ends one wait stays latched and ends every later wait
// that tests it, until the script consumes it.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/key_test.h"
#include "runtime/runtime.h"
#include "runtime/sound_device.h"

namespace ringcall {

// A skip rule of a timed wait: when `keys` matches in a pass, the `stops`
// channels are stopped and (unless `ends_wait` is false) the wait is over at
// that pass's end test.
struct Skip {
  static constexpr std::size_t kMaxStops = 3;

  KeyTest keys;
  std::array<SoundChannel*, kMaxStops> stops{};
  bool ends_wait = true;

  Skip() = default;
  Skip(KeyTest k) : keys(k) {}
  // At most kMaxStops channels: a longer list does not compile.
  template <std::size_t N>
    requires(N <= kMaxStops)
  Skip(KeyTest k, SoundChannel* const (&stop)[N], bool ends = true) : keys(k), ends_wait(ends) {
    for (std::size_t i = 0; i < N; ++i) stops[i] = stop[i];
  }
};

// How a StereoPair plays its two copies.
struct PairOptions {
  int gap_ms = -1;                    // wait between the copies; -1: none at all
  std::optional<int> volume{};        // set on both copies when given
  bool loop = false;                  // PlayLoop instead of PlayOnce
  Skip skip{};                        // tested during the gap
  std::optional<int> right_volume{};  // set on the right copy alone, before it starts
};

class Script {
 public:
  explicit Script(Runtime& runtime);
  virtual ~Script() = default;
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

 protected:
  Runtime& runtime() { return rt_; }

  // The key latch and the shared wait start, under the names the scripts use.
  std::int16_t& GKeyCode;
  std::int16_t& GShift;
  Tick& GWaitStart;

  // Host services.
  void PumpEvents() { rt_.PumpEvents(); }
  [[noreturn]] void EndProgram() { rt_.EndProgram(); }
  Tick GetTickCount() { return rt_.Now(); }
  float RandomUnit() { return rt_.random().RandomUnit(); }
  int RandomInt(int n) { return rt_.random().RandomInt(n); }
  void Reseed() { rt_.Reseed(); }
  // A problem the program goes on after: a line on stderr, and a message box when asked.
  void Warn(const std::string& message, bool message_box = false) { rt_.host().Warn(message, message_box); }
  // Runs a hot-key sequence that never returns (see Runtime::StartSequence).
  [[noreturn]] void StartSequence(std::function<void()> sequence) { rt_.StartSequence(std::move(sequence)); }

  // Channel operations.
  void LoadSound(SoundChannel& c, std::string_view name) { rt_.sound().Load(c, name); }
  void PlayOnce(SoundChannel& c) { rt_.sound().PlayOnce(c); }
  void PlayLoop(SoundChannel& c) { rt_.sound().PlayLoop(c); }
  void StopSound(SoundChannel& c) { rt_.sound().Stop(c); }
  bool IsPlaying(const SoundChannel& c) { return rt_.sound().IsPlaying(c); }
  void SetPan(SoundChannel& c, int pan) { rt_.sound().SetPan(c, pan); }
  void SetVolume(SoundChannel& c, int volume) { rt_.sound().SetVolume(c, volume); }
  void SetFrequency(SoundChannel& c, int hz) { rt_.sound().SetFrequency(c, hz); }

  // Key tests.
  bool IsChord() const { return KeyTest::IsChord(rt_.latch); }
  bool Latched(const KeyTest& keys) const { return keys.Matches(rt_.latch); }

  // Timed waits.
  void TimedWait(int ms, const Skip& skip = {});
  // The passes of a timed wait measured from the current GWaitStart.
  void ContinueTimedWait(int ms, const Skip& skip = {});
  // Pumping passes until the tick passes `start` + ms; no key test.
  void WaitUntilPast(Tick start, int ms);
  void BusyWait(int ms);
  void PlayFor(SoundChannel& c, int ms, const Skip& skip = {});
  void HoldPlaying(std::initializer_list<SoundChannel*> channels, int ms, const KeyTest& stop = {});

  // Sound waits. `on_stop` is a stop key's further effect, run after StopSound.
  void WaitWhilePlaying(SoundChannel& c, const KeyTest& stop = {}, const std::function<void()>& on_stop = {});
  void BusyWaitWhilePlaying(SoundChannel& c);
  void CueAndWait(SoundChannel& c, std::string_view name, const KeyTest& stop = {});

  // Pumping passes while `c` plays, running `each_pass` after the pump.
  void PumpWhilePlaying(SoundChannel& c, const std::function<void()>& each_pass);
  // Pumping passes until the tick passes GWaitStart + ms, running `each_pass`
  // after the pump (it may end the wait by setting GWaitStart to kLongAgo).
  void PumpUntilPast(int ms, const std::function<void()>& each_pass);
  // Pumping passes while `go_on` holds; `go_on` runs after the pump.
  void PumpWhile(const std::function<bool()>& go_on);
  // Ends one pass of a pumping loop written out in a script: the processor is
  // given up until the next pass is due. `deadline` is the tick at which the
  // loop's time test can next come true (kUntilEvent: only a key or the end of
  // a sound can change its outcome).
  void NextPass(Tick deadline = kUntilEvent) { rt_.BetweenPasses(deadline, true); }

  // Key wait: pumps until the latched key is in `keys` (no clearing first).
  void WaitForKey(const KeyTest& keys);

  // Multi-channel cues.
  void StereoPair(SoundChannel& right, SoundChannel& left, std::string_view name, const PairOptions& options);
  void FadePair(SoundChannel& a, SoundChannel& b, int step, int floor, const KeyTest& skip = {});
  void SweepPan(SoundChannel& c, int from, int to, int step);
  void StepPan(SoundChannel& c, int from, int to, int step, int ms);

 private:
  // Applies a skip rule in one pass of a timed wait.
  void ApplySkip(const Skip& skip);

  Runtime& rt_;
};

}  // namespace ringcall
