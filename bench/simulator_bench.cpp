// Simulator speed: korlusounds browsing all thirteen entries on the virtual
// host, each entry heard to its end, then Enter on the last one. Tone files of
// speech-like lengths stand in for its sounds. x_realtime is virtual time per
// wall-clock time; the goal is at least 500.
//
//   build/bench/simulator_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/audio/wav_writer.h"
#include "runtime/hosts/virtual/simulation.h"
#include "utilities/sound_browser.h"

namespace {

using namespace ringcall;

constexpr int kAnnouncementMs = 1500;
constexpr int kEffectMs = 500;
// After an announcement starts: its length plus the longest effect (a pitched
// one plays at 14000 Hz, slower than its own 22050 Hz), and a little more.
constexpr Tick kNextEntryAfter = 2600;

void WriteTone(const std::string& path, int ms, double hz) {
  constexpr int kRate = 22050;
  WavWriter out(path, kRate);
  std::vector<float> frames(static_cast<std::size_t>(2 * kRate * ms / 1000));
  for (std::size_t i = 0; i < frames.size() / 2; ++i) {
    frames[2 * i] = frames[2 * i + 1] =
        static_cast<float>(0.3 * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate));
  }
  out.Write(frames.data(), frames.size() / 2);
  out.Close();
}

class ToneFolder {
 public:
  ToneFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ringcall-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
    for (const std::string& name : utilities::SoundBrowserSounds()) {
      const bool announcement = name.rfind("fx", 0) == 0;
      WriteTone(path_ + "/" + name, announcement ? kAnnouncementMs : kEffectMs, announcement ? 220 : 880);
    }
  }
  ~ToneFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

KeyScript BrowseEveryEntry() {
  KeyScript keys;
  for (int entry = 1; entry <= 12; ++entry) {
    char name[16];
    std::snprintf(name, sizeof name, "fx%02d.wav", entry);
    keys.triggers.push_back({name, kNextEntryAfter, {KeyDown{vk::kDown, 0}}, false});
  }
  keys.triggers.push_back({"fx13.wav", kAnnouncementMs + 200, {KeyDown{vk::kEnter, 0}}, false});
  return keys;
}

void Browse(benchmark::State& state, bool render) {
  const ToneFolder folder;
  SimulationOptions options;
  options.host.folder = folder.path();
  options.keys = BrowseEveryEntry();
  if (render) options.host.wav_path = folder.path() + "/rendered.wav";
  double virtual_ms = 0;
  for (auto _ : state) {
    const SimulationResult result = Simulate(utilities::MakeSoundBrowser, options);
    if (result.outcome != SimulationOutcome::kEnded) {
      state.SkipWithError(("the browse did not end: " + result.failure).c_str());
      return;
    }
    virtual_ms += static_cast<double>(result.end_time);
  }
  state.counters["virtual_s_per_run"] = virtual_ms / 1000.0 / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(virtual_ms / 1000.0, benchmark::Counter::kIsRate);
}

// The virtual clock jumps from event to event; sound is only counted, not mixed.
void BM_BrowseAllEntries(benchmark::State& state) { Browse(state, false); }
BENCHMARK(BM_BrowseAllEntries)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same run rendered to a WAV file (simulate --wav), mixing every frame.
void BM_BrowseAllEntriesRendered(benchmark::State& state) { Browse(state, true); }
BENCHMARK(BM_BrowseAllEntriesRendered)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
