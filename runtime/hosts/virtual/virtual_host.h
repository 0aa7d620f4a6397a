#pragma once
// The host that tests and the simulator run programs on: no window and no
// device, a virtual millisecond clock, key-downs from a script, and a trace of
// everything the program does to its channels.
//
// The clock moves only between the passes of a wait, straight to the next
// thing that can change the outcome: a key-down, the end of a sound, or the
// wait's own deadline. Sound ends are computed by the same mixer the real host
// plays through, from the files' frames, rates and the current frequency.
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/audio/wav_writer.h"
#include "runtime/host.h"

namespace ringcall {

// Thrown when the virtual time limit runs out.
struct SimulationTimedOut {};

struct VirtualHostOptions {
  std::string folder;  // the program folder
  std::uint64_t seed = 1;
  Tick max_ms = 3'600'000;         // one virtual hour
  std::string wav_path;            // render the run into this file, if set
  std::ostream* errors = nullptr;  // where failures are reported (none: kept only)
  std::string settings_path;       // the player's settings file; none if empty
};

class VirtualHost : public Host {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kFramesPerMs = kRate / 1000;

  explicit VirtualHost(VirtualHostOptions options);
  ~VirtualHost() override;

  // Queues a key-down for delivery at the first pump at or after `at`.
  void ScheduleKey(Tick at, KeyDown key);
  // Queues a pause of `ms`: the pause key at the first pump at or after `at`,
  // and again `ms` later. When the first is delivered, every key still to
  // come moves on by `ms` as well, so the program meets each of them at the
  // same moment of its own clock as in the run without the pause.
  void SchedulePause(Tick at, Tick ms);
  // Every trace event goes to `observer` as it happens (not owned).
  void AddObserver(TraceObserver* observer) { observers_.push_back(observer); }
  // Writes every trace event as a line to `out` (not owned).
  void SetTraceOutput(std::ostream* out) { trace_out_ = out; }

  const std::string& failure() const { return failure_; }
  // Finishes the rendered WAV file, if any; throws when it cannot be written.
  void FinishRecording();

  // Host
  void Open() override {}
  Tick Now() override { return now_; }
  std::optional<KeyDown> NextKey() override;
  void BetweenPasses(Tick deadline, bool pumping) override;
  std::string ProgramFolder() const override { return options_.folder; }
  std::uint64_t TimeOfDay() override;
  void ProgramClockStopped(Tick total_ms) override { stopped_ms_ = total_ms; }
  std::string SettingsFile() override { return options_.settings_path; }
  Mixer& mixer() override { return mixer_; }
  void Trace(const TraceEvent& event) override;
  void ReportFailure(const std::string& message) override;
  void Warn(const std::string& message, bool message_box) override;

  // The problems reported by Warn, in order.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  void AdvanceTo(Tick t);

  VirtualHostOptions options_;
  Tick now_ = 0;
  struct Scheduled {
    KeyDown key;
    Tick pause_ms = 0;  // a pause key that comes again this much later
  };

  Mixer mixer_{kRate};
  std::multimap<Tick, Scheduled> scheduled_;  // equal times keep their order
  Tick stopped_ms_ = 0;                       // the program's clock stood still this long
  std::vector<TraceObserver*> observers_;
  std::ostream* trace_out_ = nullptr;
  std::unique_ptr<WavWriter> recording_;
  std::vector<float> render_buffer_;
  std::string failure_;
  std::vector<std::string> warnings_;
};

}  // namespace ringcall
