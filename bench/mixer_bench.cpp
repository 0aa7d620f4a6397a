// Mixing cost: 16 channels playing at once, each with its own pan, volume and
// frequency, rendered in device periods as the audio callback renders them.
// The x_realtime counter is seconds of sound mixed per second of one core;
// the goal is at least 1000.
//
// The Compare benchmarks mix one workload side by side with OpenAL Soft's
// mixer through its loopback device (when the build found libopenal): 16
// voices of one 22,050 Hz mono sound, each with its own pan, volume and
// frequency, four of them changing pan and volume every period, in 256-frame
// periods of 48 kHz float stereo. OpenAL Soft runs once with its linear
// resampler and once with its best sinc resampler; the run ends with the
// ratios of the real-time factors.
//
//   build/bench/mixer_bench [--benchmark_filter=...]
//   build/bench/mixer_bench --benchmark_filter=Compare --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true   (one line; steadier on a busy machine)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(RINGCALL_HAVE_OPENAL)
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#endif

#include "runtime/audio/mixer.h"
#include "runtime/audio/resampler.h"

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
  ringcall::resampler::AddDoubled(*sound);  // as a loaded sound has it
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

// The side-by-side workload.
constexpr int kPeriod = 256;
constexpr int kSourceRate = 22050;
constexpr int kMovingVoices = 4;

struct VoiceSetting {
  int frequency;  // Hz; 0 for the file's own
  int pan;        // hundredths of a decibel
  int volume;     // hundredths of a decibel
};

VoiceSetting Setting(int v) {
  static const int kFrequencies[] = {0,     14000, 30000, 11025, 0,     22050, 48000, 8000,
                                     16000, 0,     26000, 12000, 44100, 0,     19000, 33075};
  return {kFrequencies[v], -1800 + 240 * v, -50 * v};
}

// The settings that the four moving voices glide through, period after period.
VoiceSetting Moving(int v, int period) {
  return {Setting(v).frequency, (period * 37 + v * 500) % 4000 - 2000, -((period * 11 + v * 100) % 3000)};
}

// `doubled`: with the doubled copy that a loaded sound has; without it, the
// mixer reads the sound itself through its longer filter.
std::shared_ptr<const SoundData> CompareSound(bool doubled = true) {
  // Two tones and a little noise, so that no voice reads silence.
  auto sound = std::make_shared<SoundData>();
  sound->channels = 1;
  sound->rate = kSourceRate;
  sound->frames = 3 * kSourceRate;
  sound->samples.resize(static_cast<std::size_t>(sound->frames));
  unsigned noise = 1;
  for (std::int64_t i = 0; i < sound->frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / kSourceRate;
    sound->samples[static_cast<std::size_t>(i)] =
        static_cast<float>(0.25 * std::sin(2 * M_PI * 330 * t) + 0.2 * std::sin(2 * M_PI * 2750 * t) +
                           0.05 * ((noise >> 8) / 8388608.0 - 1));
  }
  if (doubled) ringcall::resampler::AddDoubled(*sound);
  return sound;
}

void CompareRingcall(benchmark::State& state, bool doubled) {
  Mixer mixer(kDeviceRate);
  const std::shared_ptr<const SoundData> sound = CompareSound(doubled);
  for (int i = 0; i < kVoices; ++i) {
    const int v = mixer.AddVoice();
    const VoiceSetting s = Setting(i);
    mixer.Load(v, sound);
    mixer.SetFrequency(v, s.frequency);
    mixer.SetPan(v, s.pan);
    mixer.SetVolume(v, s.volume);
    mixer.Play(v, true);
  }
  std::vector<float> out(2 * kPeriod);
  int period = 0;
  for (auto _ : state) {
    ++period;
    for (int v = 0; v < kMovingVoices; ++v) {
      const VoiceSetting s = Moving(v, period);
      mixer.SetPan(v, s.pan);
      mixer.SetVolume(v, s.volume);
    }
    mixer.Render(out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetRealTimeCounter(state, kPeriod);
}
void BM_CompareRingcall(benchmark::State& state) { CompareRingcall(state, true); }
BENCHMARK(BM_CompareRingcall);
// The same with the sound read through the longer filter only (no doubled copy).
void BM_CompareRingcallLongFilter(benchmark::State& state) { CompareRingcall(state, false); }
BENCHMARK(BM_CompareRingcallLongFilter);

#if defined(RINGCALL_HAVE_OPENAL)
// OpenAL Soft's mixer on its loopback device: no sound card, the same periods.
class OpenAlLoopback {
 public:
  OpenAlLoopback() {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) return;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open == nullptr || render_ == nullptr) return;
    device_ = open(nullptr);
    if (device_ == nullptr) return;
    // Plain stereo panning, as ours: no HRTF, no output limiter.
    // clang-format off
    std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                      ALC_FREQUENCY, kDeviceRate, ALC_HRTF_SOFT, ALC_FALSE};
    // clang-format on
    if (alcIsExtensionPresent(device_, "ALC_SOFT_output_limiter") != ALC_FALSE) {
      attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    }
    attributes.push_back(0);
    context_ = alcCreateContext(device_, attributes.data());
    if (context_ == nullptr || alcMakeContextCurrent(context_) == ALC_FALSE) return;
    alDistanceModel(AL_NONE);
    defer_ = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    process_ = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
  }
  ~OpenAlLoopback() {
    if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    if (buffer_ != 0) alDeleteBuffers(1, &buffer_);
    alcMakeContextCurrent(nullptr);
    if (context_ != nullptr) alcDestroyContext(context_);
    if (device_ != nullptr) alcCloseDevice(device_);
  }
  OpenAlLoopback(const OpenAlLoopback&) = delete;
  OpenAlLoopback& operator=(const OpenAlLoopback&) = delete;

  bool ok() const { return context_ != nullptr; }

  // The index and name of the resampler whose name starts with `linear`, or
  // the last one listed (OpenAL Soft lists them from cheapest to best).
  std::pair<ALint, std::string> Resampler(bool linear) const {
    if (alIsExtensionPresent("AL_SOFT_source_resampler") == AL_FALSE) return {-1, "(no resampler choice)"};
    auto name_of = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
    const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    for (ALint i = 0; i < count; ++i) {
      const std::string name = name_of(AL_RESAMPLER_NAME_SOFT, i);
      if ((linear && (name.rfind("Linear", 0) == 0 || name.rfind("linear", 0) == 0)) || (!linear && i == count - 1)) {
        return {i, name};
      }
    }
    return {-1, "(not found)"};
  }

  void Start(const SoundData& sound, ALint resampler) {
    alGenBuffers(1, &buffer_);
    alBufferData(buffer_, AL_FORMAT_MONO_FLOAT32, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(float)), sound.rate);
    sources_.resize(kVoices);
    alGenSources(kVoices, sources_.data());
    for (int v = 0; v < kVoices; ++v) {
      const ALuint s = sources_[static_cast<std::size_t>(v)];
      alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer_));
      alSourcei(s, AL_LOOPING, AL_TRUE);
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      if (resampler >= 0) alSourcei(s, AL_SOURCE_RESAMPLER_SOFT, resampler);
      const VoiceSetting setting = Setting(v);
      alSourcef(s, AL_PITCH, setting.frequency == 0 ? 1.0f : static_cast<float>(setting.frequency) / sound.rate);
      Set(v, setting);
    }
    alSourcePlayv(kVoices, sources_.data());
  }

  // Our pan and volume as a gain and a direction in front of the listener.
  void Set(int v, const VoiceSetting& setting) {
    const ALuint s = sources_[static_cast<std::size_t>(v)];
    alSourcef(s, AL_GAIN, static_cast<float>(std::pow(10.0, setting.volume / 2000.0)));
    const double angle = setting.pan / 10000.0 * (M_PI / 2);
    alSource3f(s, AL_POSITION, static_cast<float>(std::sin(angle)), 0.0f, static_cast<float>(-std::cos(angle)));
  }

  // Changes made between the two take effect together, as ours take effect at the next period.
  void BeginChanges() {
    if (defer_ != nullptr) defer_();
  }
  void EndChanges() {
    if (process_ != nullptr) process_();
  }

  void Render(float* out, int frames) { render_(device_, out, frames); }

 private:
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  LPALDEFERUPDATESSOFT defer_ = nullptr;
  LPALPROCESSUPDATESSOFT process_ = nullptr;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint buffer_ = 0;
  std::vector<ALuint> sources_;
};

void BM_CompareOpenAlSoft(benchmark::State& state) {
  OpenAlLoopback al;
  if (!al.ok()) {
    state.SkipWithError("OpenAL Soft's loopback device could not be opened");
    return;
  }
  const auto [resampler, name] = al.Resampler(state.range(0) == 0);
  state.SetLabel(name);
  const std::shared_ptr<const SoundData> sound = CompareSound();
  al.Start(*sound, resampler);
  std::vector<float> out(2 * kPeriod);
  int period = 0;
  for (auto _ : state) {
    ++period;
    al.BeginChanges();
    for (int v = 0; v < kMovingVoices; ++v) al.Set(v, Moving(v, period));
    al.EndChanges();
    al.Render(out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetRealTimeCounter(state, kPeriod);
}
// Argument 0: the linear resampler; 1: the best one it has.
BENCHMARK(BM_CompareOpenAlSoft)->ArgName("sinc")->Arg(0)->Arg(1);
#endif

// Prints the usual table, then the ratios of the side-by-side real-time factors.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // With --benchmark_repetitions, the median of the repetitions counts.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("x_realtime");
      if (found == run.counters.end() || run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") {
          factors_[name] = found->second.value;
          medians_[name] = true;
        }
      } else if (!medians_[name]) {
        factors_[name] = found->second.value;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ours = factors_.find("BM_CompareRingcall");
    if (ours == factors_.end()) return;
    const auto longer = factors_.find("BM_CompareRingcallLongFilter");
    if (longer != factors_.end() && longer->second > 0) {
      std::printf("Ringcall %.0fx real time, with the longer filter only %.0fx: %.2f times as fast\n", ours->second,
                  longer->second, ours->second / longer->second);
    }
#if defined(RINGCALL_HAVE_OPENAL)
    for (const char* other : {"BM_CompareOpenAlSoft/sinc:0", "BM_CompareOpenAlSoft/sinc:1"}) {
      const auto found = factors_.find(other);
      if (found == factors_.end() || found->second <= 0) continue;
      std::printf("Ringcall %.0fx real time, %s %.0fx: Ringcall is %.2f times as fast\n", ours->second, other,
                  found->second, ours->second / found->second);
    }
#else
    std::printf("Ringcall %.0fx real time; OpenAL Soft was not found at build time: no comparison\n", ours->second);
#endif
  }

 private:
  std::map<std::string, double> factors_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
