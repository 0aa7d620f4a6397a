#pragma once
// A small program whose load script and key handler are written in the test,
// run on the virtual host: the runtime's primitives exercised one at a time,
// with the trace and the script's own marks to check afterwards.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/program.h"
#include "tests/support/sim_run.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {

class ProbeProgram;

// A point the script passed: its label, the virtual tick and the latch there.
struct Mark {
  std::string label;
  Tick time = 0;
  KeyLatch latch;
};

struct ProbeSetup {
  std::function<void(ProbeProgram&)> script;
  // Runs after the handler has latched code and mask (nothing else by default).
  std::function<void(ProbeProgram&, KeyDown)> on_key;
  std::string keys;  // key script text
  int flags = buffer_flags::kAll;
  std::uint64_t seed = 1;
  Tick max_ms = 600'000;
  PlayerKeyFacts facts{.help = "probehelp.wav"};  // for the player's keys
  std::string settings;                           // the player's settings file; none if empty
  std::string wav;                                // render the run into this file, if set
};

struct ProbeRun : SimRun {
  std::vector<Mark> marks;
  std::string trace;                  // exactly what `simulate --trace` writes
  std::vector<std::string> warnings;  // what the run reported with Warn

  // The mark with this label (fails the test when there is none).
  const Mark& At(const std::string& label) const;
  bool Has(const std::string& label) const;
};

// The protected script vocabulary opened up for the test's lambdas, and three
// channels named A, B and C.
class ProbeProgram : public Program {
 public:
  ProbeProgram(Runtime& runtime, const ProbeSetup& setup, std::vector<Mark>& marks);

  int BufferFlags() const override { return setup_.flags; }
  void Run() override { setup_.script(*this); }
  void OnKey(KeyDown key) override;
  PlayerKeyFacts FactsForPlayerKeys() const override { return setup_.facts; }

  void Mark(const std::string& label);
  Runtime& rt() { return runtime(); }

  using Script::GKeyCode;
  using Script::GShift;
  using Script::GWaitStart;

  using Script::EndProgram;
  using Script::GetTickCount;
  using Script::PumpEvents;
  using Script::RandomInt;
  using Script::Reseed;
  using Script::StartSequence;

  using Script::IsPlaying;
  using Script::LoadSound;
  using Script::PlayLoop;
  using Script::PlayOnce;
  using Script::SetFrequency;
  using Script::SetPan;
  using Script::SetVolume;
  using Script::StopSound;

  using Script::BusyWait;
  using Script::BusyWaitWhilePlaying;
  using Script::ContinueTimedWait;
  using Script::CueAndWait;
  using Script::FadePair;
  using Script::HoldPlaying;
  using Script::PlayFor;
  using Script::PumpUntilPast;
  using Script::PumpWhile;
  using Script::PumpWhilePlaying;
  using Script::StepPan;
  using Script::StereoPair;
  using Script::SweepPan;
  using Script::TimedWait;
  using Script::WaitForKey;
  using Script::WaitUntilPast;
  using Script::WaitWhilePlaying;

  SoundChannel A{runtime().sound(), "A"};
  SoundChannel B{runtime().sound(), "B"};
  SoundChannel C{runtime().sound(), "C"};

 private:
  const ProbeSetup& setup_;
  std::vector<testing::Mark>& marks_;
};

// Tone files every probe folder holds, all at 48000 Hz so that sound ends fall
// on whole virtual milliseconds: "t100.wav", "t300.wav", "t500.wav", "t1000.wav"
// at 440 Hz; and the player's keys' sounds at kPlayerKeyHz, 200 ms each but the
// help, "probehelp.wav", which lasts 2000 ms.
inline constexpr double kPlayerKeyHz = 1500;

class ProbeFolder {
 public:
  ProbeFolder();
  SoundFolder& sounds() { return sounds_; }
  const std::string& path() const { return sounds_.path(); }

  // Runs a probe program with this folder as its program folder.
  ProbeRun Run(const ProbeSetup& setup) const;

 private:
  SoundFolder sounds_;
};

}  // namespace ringcall::testing
