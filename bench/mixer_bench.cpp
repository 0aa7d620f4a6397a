// Mixing cost: 16 channels playing at once, each with its own pan, volume and
// frequency, rendered in device periods as the audio callback renders them.
// The x_realtime counter is seconds of sound mixed per second of one core;
// the goal is at least 1000.
//
//   build/bench/mixer_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/mixer.h"

namespace {

using ringcall::Mixer;
using ringcall::SoundData;

constexpr int kDeviceRate = 48000;
constexpr int kVoices = 16;

std::shared_ptr<const SoundData> Tone(int channels, int rate, double seconds, double hz) {
  auto sound = std::make_shared<SoundData>();
  sound->channels = channels;
  sound->rate = rate;
  sound->frames = static_cast<std::int64_t>(seconds * rate);
  sound->samples.resize(static_cast<std::size_t>(sound->frames * channels));
  for (std::int64_t i = 0; i < sound->frames; ++i) {
    const float x = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) sound->samples[static_cast<std::size_t>(i * channels + c)] = x;
  }
  return sound;
}

// Sixteen looping voices, mono and stereo, at the rates and settings the scripts use.
void Start16(Mixer& mixer) {
  const std::shared_ptr<const SoundData> mono = Tone(1, 22050, 3.0, 330);
  const std::shared_ptr<const SoundData> stereo = Tone(2, 44100, 3.0, 550);
  const int frequencies[] = {0, 14000, 30000, 11025, 0, 22050, 48000, 8000};
  for (int i = 0; i < kVoices; ++i) {
    const int v = mixer.AddVoice();
    mixer.Load(v, i % 2 == 0 ? mono : stereo);
    mixer.SetPan(v, -1800 + 240 * i);
    mixer.SetVolume(v, -50 * i);
    mixer.SetFrequency(v, frequencies[i % 8]);
    mixer.Play(v, true);
  }
}

void SetRealTimeCounter(benchmark::State& state, int period) {
  const double seconds_of_sound = static_cast<double>(state.iterations()) * period / kDeviceRate;
  state.counters["x_realtime"] = benchmark::Counter(seconds_of_sound, benchmark::Counter::kIsRate);
}

// Steady playing: settings made once, the gains already at their targets.
void BM_Render16Voices(benchmark::State& state) {
  const int period = static_cast<int>(state.range(0));
  Mixer mixer(kDeviceRate);
  Start16(mixer);
  std::vector<float> out(static_cast<std::size_t>(2 * period));
  for (auto _ : state) {
    mixer.Render(out.data(), period);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetRealTimeCounter(state, period);
}
BENCHMARK(BM_Render16Voices)->Arg(256)->Arg(512);

// Every voice's pan and volume change before every period, as during sweeps
// and fades: each period glides to new gains.
void BM_Render16VoicesMoving(benchmark::State& state) {
  const int period = static_cast<int>(state.range(0));
  Mixer mixer(kDeviceRate);
  Start16(mixer);
  std::vector<float> out(static_cast<std::size_t>(2 * period));
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (int v = 0; v < kVoices; ++v) {
      mixer.SetPan(v, (step * 37 + v * 500) % 4000 - 2000);
      mixer.SetVolume(v, -((step * 11 + v * 100) % 3000));
    }
    mixer.Render(out.data(), period);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetRealTimeCounter(state, period);
}
BENCHMARK(BM_Render16VoicesMoving)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
