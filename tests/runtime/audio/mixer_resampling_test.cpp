// How clean the mixer's resampling is: a 22,050 Hz sine rendered on the
// 48 kHz device, its level and everything else in the spectrum measured.
// At its own rate a tone keeps its level up to 0.4 times the source rate;
// images (copies of the tone mirrored around multiples of the source rate)
// and aliases (what folds back over the device's Nyquist frequency) stay at
// least 60 dB below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/audio/resampler.h"

namespace ringcall {
namespace {

constexpr int kDeviceRate = 48000;
constexpr int kSourceRate = 22050;
constexpr double kAmplitude = 0.5;
constexpr int kWindow = 16384;  // frames analysed, about a third of a second
constexpr int kSettle = 4800;   // frames rendered first, so that the analysis starts mid-sound

std::shared_ptr<const SoundData> Sine(double hz, std::int64_t frames) {
  auto s = std::make_shared<SoundData>();
  s->rate = kSourceRate;
  s->channels = 1;
  s->frames = frames;
  s->samples.resize(static_cast<std::size_t>(frames));
  for (std::int64_t i = 0; i < frames; ++i) {
    s->samples[static_cast<std::size_t>(i)] =
        static_cast<float>(kAmplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / kSourceRate));
  }
  resampler::AddDoubled(*s);  // as a sound loaded from a file has it
  return s;
}

// In-place radix-2 FFT; `x.size()` is a power of two.
void Fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * wk;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
        wk *= w;
      }
    }
  }
}

struct Spectrum {
  double tone_db;   // the tone's level relative to the source sine's
  double worst_db;  // the strongest other component relative to the source sine's
  double worst_hz;
};

// The left side of `frames`, windowed (4-term Blackman-Harris: its side lobes
// lie below -92 dB), measured at `tone_hz` and everywhere else.
Spectrum Analyse(const std::vector<float>& stereo, double tone_hz) {
  std::vector<std::complex<double>> x(kWindow);
  double window_sum = 0;
  for (int n = 0; n < kWindow; ++n) {
    const double t = 2 * M_PI * n / kWindow;
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    window_sum += w;
    x[static_cast<std::size_t>(n)] = w * stereo[2 * static_cast<std::size_t>(n)];
  }
  // The tone's level straight from its own frequency (Goertzel-like), not from the nearest bin.
  std::complex<double> tone = 0;
  for (int n = 0; n < kWindow; ++n)
    tone += x[static_cast<std::size_t>(n)] * std::polar(1.0, -2 * M_PI * tone_hz * n / kDeviceRate);
  const auto db = [&](double magnitude) {
    return 20 * std::log10(std::max(2 * magnitude / window_sum, 1e-12) / kAmplitude);
  };
  Fft(x);
  const double bin_hz = static_cast<double>(kDeviceRate) / kWindow;
  Spectrum s{db(std::abs(tone)), -300, 0};
  for (int k = 1; k < kWindow / 2; ++k) {
    const double hz = k * bin_hz;
    if (std::fabs(hz - tone_hz) < 8 * bin_hz) continue;  // the tone's own main lobe
    const double level = db(std::abs(x[static_cast<std::size_t>(k)]));
    if (level > s.worst_db) s = {s.tone_db, level, hz};
  }
  return s;
}

struct Case {
  const char* name;
  double tone_hz;  // in the file
  int frequency;   // the channel's playback frequency, 0 for the file's own
  bool audible;    // false when the tone, pitched up, lies above the device's Nyquist frequency
};

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class MixerResampling : public testing::TestWithParam<Case> {};

TEST_P(MixerResampling, KeepsTheToneAndLeavesNothingElseAbove60dBDown) {
  const Case& c = GetParam();
  Mixer mixer(kDeviceRate);
  const int v = mixer.AddVoice();
  const double rate = c.frequency != 0 ? c.frequency : kSourceRate;
  // Long enough to play on through the whole analysis.
  const auto frames = static_cast<std::int64_t>((kSettle + kWindow) * rate / kDeviceRate) + kSourceRate / 10;
  mixer.Load(v, Sine(c.tone_hz, frames));
  mixer.SetFrequency(v, c.frequency);
  mixer.Play(v, false);
  std::vector<float> out(2 * static_cast<std::size_t>(kSettle));
  mixer.Render(out.data(), kSettle);
  out.resize(2 * static_cast<std::size_t>(kWindow));
  mixer.Render(out.data(), kWindow);

  const double heard_hz = c.tone_hz * rate / kSourceRate;
  const Spectrum s = Analyse(out, heard_hz);
  std::printf("%-28s tone %+7.2f dB, strongest other %7.1f dB at %5.0f Hz\n", c.name, s.tone_db, s.worst_db,
              s.worst_hz);
  if (c.audible) {
    if (c.frequency == 0 && c.tone_hz <= 0.4 * kSourceRate) {
      EXPECT_NEAR(s.tone_db, 0.0, 0.5) << "the pass band is flat at the file's own rate";
    }
    EXPECT_LE(s.worst_db - s.tone_db, -60.0) << "an image or alias at " << s.worst_hz << " Hz";
  } else {
    EXPECT_LE(s.worst_db, -60.0) << "a tone above the device's Nyquist frequency folds back at " << s.worst_hz << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tones, MixerResampling,
    testing::Values(Case{"Own_1000Hz", 1000, 0, true}, Case{"Own_4000Hz", 4000, 0, true},
                    Case{"Own_8000Hz", 8000, 0, true}, Case{"Own_8820Hz", 8820, 0, true},
                    Case{"At14000_1000Hz", 1000, 14000, true}, Case{"At14000_4000Hz", 4000, 14000, true},
                    Case{"At14000_8820Hz", 8820, 14000, true}, Case{"At44100_8000Hz", 8000, 44100, true},
                    Case{"At100000_4000Hz", 4000, 100000, true}, Case{"At100000_8000Hz", 8000, 100000, false},
                    Case{"At200000_2000Hz", 2000, 200000, true}),
    CaseName);

// A loaded sound is read through its doubled copy away from its ends and
// through the longer filter near them. Both must give the same sound within
// the filters' small difference: a chord of tones up to 0.3 times the source rate,
// rendered with and without the copy, mono and stereo, looping round its ends
// several times, its frequency changed halfway.
struct CopyCase {
  const char* name;
  int channels;
  int rate;
  int frequency;  // the channel's playback frequency, 0 for the file's own
  int changed;    // the frequency from the second half on
};

std::string CopyCaseName(const testing::TestParamInfo<CopyCase>& info) { return info.param.name; }

class MixerDoubledCopy : public testing::TestWithParam<CopyCase> {};

TEST_P(MixerDoubledCopy, SoundsAsTheSoundItselfDoes) {
  const CopyCase& c = GetParam();
  constexpr std::int64_t kFrames = 2000;  // short: the loop goes round many times
  auto plain = std::make_shared<SoundData>();
  plain->rate = c.rate;
  plain->channels = c.channels;
  plain->frames = kFrames;
  for (std::int64_t i = 0; i < kFrames; ++i) {
    for (int ch = 0; ch < c.channels; ++ch) {
      double x = 0;
      // Whole numbers of cycles in the sound, so that its ends join without a step.
      for (const int cycles : {7, 150, 410, 600})
        x += 0.2 * std::sin(2 * M_PI * (cycles + 3 * ch) * static_cast<double>(i) / kFrames);
      plain->samples.push_back(static_cast<float>(x));
    }
  }
  auto doubled = std::make_shared<SoundData>(*plain);
  resampler::AddDoubled(*doubled);
  std::vector<float> outs[2];
  int which = 0;
  for (const std::shared_ptr<SoundData>& sound : {plain, doubled}) {
    Mixer mixer(kDeviceRate);
    const int v = mixer.AddVoice();
    mixer.Load(v, sound);
    mixer.SetFrequency(v, c.frequency);
    mixer.Play(v, true);
    std::vector<float>& out = outs[which++];
    out.resize(2 * 20 * 256);
    for (int period = 0; period < 20; ++period) {
      if (period == 10) mixer.SetFrequency(v, c.changed);
      mixer.Render(out.data() + 2 * 256 * period, 256);
    }
  }
  double worst = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < outs[0].size(); ++i) {
    const double d = std::fabs(outs[0][i] - outs[1][i]);
    if (d > worst) worst = d, at = i;
  }
  std::printf("%-22s largest difference %.1e\n", c.name, worst);
  // A frame read one doubled frame off, or a loop joined wrongly, is off by more than 0.1.
  EXPECT_LT(worst, 1e-2) << "at frame " << at / 2 << (at % 2 ? " right" : " left");
}

INSTANTIATE_TEST_SUITE_P(Sounds, MixerDoubledCopy,
                         testing::Values(CopyCase{"Mono_OwnRate", 1, 22050, 0, 11025},
                                         CopyCase{"Mono_Slower", 1, 22050, 14000, 30000},
                                         CopyCase{"Stereo_OwnRate", 2, 44100, 0, 20000},
                                         CopyCase{"Stereo_ToDeviceRate", 2, 22050, 37000, 48000},
                                         CopyCase{"Mono_AboveDeviceRate", 1, 32000, 60000, 22050}),
                         CopyCaseName);

}  // namespace
}  // namespace ringcall
