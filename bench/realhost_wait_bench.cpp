// Figures of the real host: how much processor a waiting program uses, and how
// far timed waits overshoot their deadline. Needs a display and an SDL audio
// driver; without a desktop or sound card:
//
//   SDL_AUDIODRIVER=dummy xvfb-run -a build/bench/realhost_wait_bench cpu
//   SDL_AUDIODRIVER=dummy xvfb-run -a build/bench/realhost_wait_bench overshoot
//
// The Windows build of it (tools/build-windows.sh --bench) runs under Wine the same way:
//
//   SDL_AUDIODRIVER=dummy xvfb-run -a /usr/lib/wine/wine64 build-windows/release/bench/realhost_wait_bench.exe cpu
//
//   cpu [SECONDS]            processor time over SECONDS (default 10) of a
//                            pumping timed wait, a busy wait, and a timed wait
//                            while a sound loops; percent of one core.
//   overshoot [COUNT] [MS]   COUNT (default 1000) timed waits of MS (default 20)
//                            ms, back to back and begun at random moments,
//                            pumping and busy; how long past MS each lasted.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/wav_writer.h"
#include "runtime/hosts/real/run_on_real_host.h"
#include "runtime/platform/platform.h"
#include "runtime/program.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::string mode;
  int seconds = 10;
  int count = 1000;
  int ms = 20;
};
Settings g_settings;

// Every thread of the process: the script and the audio callback.
double CpuSeconds() { return ringcall::platform::ProcessorSeconds(); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A looping tone for the sound case, written beside the executable (the program folder).
constexpr const char* kToneName = "bench-wait-tone.wav";

void WriteTone(const std::string& path) {
  ringcall::WavWriter out(path, 44100);
  std::vector<float> frames(2 * 44100);
  for (std::size_t i = 0; i < frames.size() / 2; ++i) {
    const float x = 0.2f * static_cast<float>((i / 50) % 2 == 0 ? 1 : -1);
    frames[2 * i] = frames[2 * i + 1] = x;
  }
  out.Write(frames.data(), frames.size() / 2);
  out.Close();
}

class WaitBench final : public ringcall::Program {
 public:
  using Program::Program;

  int BufferFlags() const override { return ringcall::buffer_flags::kAll; }
  void OnKey(ringcall::KeyDown key) override {
    GKeyCode = key.code;
    GShift = key.mask;
  }

  void Run() override {
    if (g_settings.mode == "cpu") {
      MeasureCpu();
    } else {
      MeasureOvershoot();
    }
    EndProgram();
  }

 private:
  template <class Wait>
  void ReportCpu(const char* what, Wait wait) {
    const double cpu0 = CpuSeconds();
    const Clock::time_point t0 = Clock::now();
    wait();
    const double wall = Seconds(Clock::now() - t0);
    const double cpu = CpuSeconds() - cpu0;
    std::printf("%-34s wall %6.2f s  cpu %6.3f s  = %5.2f %% of one core\n", what, wall, cpu, 100.0 * cpu / wall);
    std::fflush(stdout);
  }

  void MeasureCpu() {
    const int ms = g_settings.seconds * 1000;
    // For comparison: what this machine charges for waking every millisecond at all.
    ReportCpu("bare loop of 1 ms sleeps (baseline)", [&] {
      const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
      while (Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ReportCpu("timed wait (pumping), silent", [&] { TimedWait(ms); });
    ReportCpu("busy wait (no pump), silent", [&] { BusyWait(ms); });
    WriteTone(runtime().host().ProgramFolder() + "/" + kToneName);
    LoadSound(GLoop, kToneName);
    SetFrequency(GLoop, 30000);
    SetPan(GLoop, 1200);
    SetVolume(GLoop, -600);
    PlayLoop(GLoop);
    ReportCpu("timed wait (pumping), one loop", [&] { TimedWait(ms); });
    StopSound(GLoop);
  }

  // Overshoot of COUNT waits: from the call to the return, less the time asked for.
  // With a millisecond tick a wait ends at the first tick past start + ms, so
  // up to 1 ms of it comes from where in its tick the wait began: back-to-back
  // waits begin just after a tick (the most), waits begun at random moments
  // average half a tick.
  template <class Wait>
  void ReportOvershoot(const char* what, bool random_phase, Wait wait) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> phase_us(0, 999);
    std::vector<double> over;
    for (int i = 0; i < g_settings.count; ++i) {
      if (random_phase) {
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(phase_us(random));
        while (Clock::now() < until) {
        }
      }
      const Clock::time_point t0 = Clock::now();
      wait();
      over.push_back(Seconds(Clock::now() - t0) * 1000.0 - g_settings.ms);
    }
    std::sort(over.begin(), over.end());
    const auto at = [&](double q) { return over[static_cast<std::size_t>(q * static_cast<double>(over.size() - 1))]; };
    std::printf("%-40s %zu x %d ms: overshoot median %.3f ms, 99th %.3f ms, max %.3f ms, min %.3f ms\n", what,
                over.size(), g_settings.ms, at(0.5), at(0.99), over.back(), over.front());
    std::fflush(stdout);
  }

  void MeasureOvershoot() {
    ReportOvershoot("timed wait (pumping), back to back", false, [&] { TimedWait(g_settings.ms); });
    ReportOvershoot("timed wait (pumping), begun at random", true, [&] { TimedWait(g_settings.ms); });
    ReportOvershoot("busy wait (no pump), begun at random", true, [&] { BusyWait(g_settings.ms); });
  }

  ringcall::SoundChannel GLoop{runtime().sound(), "GLoop"};
};

int Usage() {
  std::fprintf(stderr, "usage: realhost_wait_bench cpu [SECONDS] | overshoot [COUNT] [MS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  g_settings.mode = argv[1];
  if (g_settings.mode == "cpu") {
    if (argc > 2) g_settings.seconds = std::atoi(argv[2]);
    if (g_settings.seconds <= 0) return Usage();
  } else if (g_settings.mode == "overshoot") {
    if (argc > 2) g_settings.count = std::atoi(argv[2]);
    if (argc > 3) g_settings.ms = std::atoi(argv[3]);
    if (g_settings.count <= 0 || g_settings.ms < 0) return Usage();
  } else {
    return Usage();
  }
  const ringcall::RealProgram bench{
      "realhost_wait_bench",
      [](ringcall::Runtime& rt) -> std::unique_ptr<ringcall::Program> { return std::make_unique<WaitBench>(rt); },
      nullptr};
  return ringcall::RunOnRealHost(bench, 1, argv);
}
