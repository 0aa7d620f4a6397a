// Key-to-sound latency on the real host: from a key press, sent through the
// X server's XTest extension as `xdotool key` sends it, to the moment the
// device renders the first block of the sound that the key starts (SDL's disk
// driver writes each rendered block to its file at once; a sound card adds
// its own buffer after that). The script is the usual one: a pumping wait for
// a key, LoadSound of a 0.5 s 22,050 Hz effect, PlayOnce, then a wait while
// it plays. Each figure is split into:
//   wake-up  key sent -> key handler runs (X server, SDL's event queue, the wait waking)
//   script   key handler -> LoadSound called
//   load     LoadSound (reading and decoding the file)
//   device   PlayOnce -> first block rendered (the wait for the next period)
//
// Without a desktop or a sound card:
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null xvfb-run -a -s "-screen 0 1024x768x24"
//     build/bench/key_latency_bench [PRESSES] [PERIOD]
// PRESSES defaults to 50, PERIOD (frames) to 256.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/audio/wav_writer.h"
#include "runtime/hosts/real/real_host.h"
#include "runtime/program.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBeepName = "bench-latency-beep.wav";
constexpr int kBeepRate = 22050;
constexpr double kBeepSeconds = 0.5;

struct Press {
  std::atomic<std::int64_t> sent{0}, delivered{0}, load_start{0}, loaded{0}, played{0}, rendered{0};
};

int g_presses = 50;
std::vector<Press> g_log;
std::atomic<int> g_index{0};       // the press the script is serving
std::atomic<bool> g_ready{false};  // the script waits for keys
std::atomic<bool> g_done{false};   // the driver has pressed its last key

std::int64_t Stamp() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

class Probe final : public ringcall::Program {
 public:
  using Program::Program;
  int BufferFlags() const override { return ringcall::buffer_flags::kAll; }
  void OnKey(ringcall::KeyDown key) override {
    const int i = g_index.load();
    if (i < g_presses && g_log[i].delivered == 0) g_log[i].delivered = Stamp();
    GKeyCode = key.code;
  }
  void Run() override {
    for (;;) {
      GKeyCode = 0;
      g_ready = true;
      PumpWhile([&] { return GKeyCode == 0 && !g_done; });
      if (g_done && GKeyCode == 0) EndProgram();
      g_ready = false;
      Press& p = g_log[g_index.load()];
      p.load_start = Stamp();
      LoadSound(GBeep, kBeepName);
      p.loaded = Stamp();
      PlayOnce(GBeep);
      p.played = Stamp();
      WaitWhilePlaying(GBeep);
      if (g_index.fetch_add(1) + 1 >= g_presses) EndProgram();
    }
  }

 private:
  ringcall::SoundChannel GBeep{runtime().sound(), "GBeep"};
};

std::unique_ptr<ringcall::Program> MakeProbe(ringcall::Runtime& rt) { return std::make_unique<Probe>(rt); }

// Presses Down once per round, at a random moment, and watches the mixer for
// the first rendered block of the sound the press starts.
void Drive(ringcall::RealHost* host) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "key_latency_bench: no display\n");
    g_done = true;
    return;
  }
  const KeyCode down = XKeysymToKeycode(display, XK_Down);
  const std::int64_t full = static_cast<std::int64_t>(kBeepSeconds * host->mixer().device_rate());
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause_us(100'000, 200'000);
  for (int i = 0; i < g_presses; ++i) {
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    while (!(g_ready && g_index.load() == i) && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A random moment, so that presses fall anywhere within the device's period.
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    g_log[i].sent = Stamp();
    XTestFakeKeyEvent(display, down, True, CurrentTime);
    XTestFakeKeyEvent(display, down, False, CurrentTime);
    XFlush(display);
    const auto limit = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < limit) {
      const std::int64_t left = host->mixer().FramesUntilNextEnd();
      if (left >= 0 && left < full) {
        g_log[i].rendered = Stamp();
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  XCloseDisplay(display);
  g_done = true;
}

void WriteBeep(const std::string& path) {
  ringcall::WavWriter out(path, kBeepRate);
  std::vector<float> frames(2 * static_cast<std::size_t>(kBeepSeconds * kBeepRate));
  for (std::size_t i = 0; i < frames.size() / 2; ++i) {
    frames[2 * i] = frames[2 * i + 1] = 0.3f * static_cast<float>(std::sin(2 * 3.14159265 * 880 * i / kBeepRate));
  }
  out.Write(frames.data(), frames.size() / 2);
  out.Close();
}

struct Figures {
  double median, worst;
};
Figures Of(std::vector<double> ms) {
  if (ms.empty()) return {NAN, NAN};
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_presses = std::max(1, std::atoi(argv[1]));
  ringcall::HostOptions options;
  if (argc > 2) {
    options.period_frames = std::atoi(argv[2]);
    options.period_chosen = true;
  }
  g_log = std::vector<Press>(static_cast<std::size_t>(g_presses));
  ringcall::RealHost host("key_latency_bench", options);
  WriteBeep(host.ProgramFolder() + "/" + kBeepName);
  std::thread driver;
  // The driver starts once the device is open: the script's first wait marks that.
  std::thread starter([&] {
    while (!g_ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver = std::thread(Drive, &host);
  });
  const int status = ringcall::RunProgram(host, &MakeProbe);
  starter.join();
  if (driver.joinable()) driver.join();

  std::vector<double> total, wake, script, load, device;
  int missed = 0;
  const auto ms = [](std::int64_t from, std::int64_t to) { return (to - from) / 1e6; };
  for (const Press& p : g_log) {
    if (p.sent == 0 || p.delivered == 0 || p.rendered == 0 || p.played == 0) {
      ++missed;
      continue;
    }
    total.push_back(ms(p.sent, p.rendered));
    wake.push_back(ms(p.sent, p.delivered));
    script.push_back(ms(p.delivered, p.load_start));
    load.push_back(ms(p.load_start, p.loaded));
    device.push_back(ms(p.played, p.rendered));
  }
  std::printf("key to first rendered block, %zu presses (%d missed), period %d frames at %d Hz\n", total.size(), missed,
              host.period_frames(), host.mixer().device_rate());
  const auto row = [](const char* name, const std::vector<double>& v) {
    const Figures f = Of(v);
    std::printf("  %-8s median %7.2f ms   worst %7.2f ms\n", name, f.median, f.worst);
  };
  row("total", total);
  row("wake-up", wake);
  row("script", script);
  row("load", load);
  row("device", device);
  return status == 0 && missed == 0 ? 0 : 1;
}
