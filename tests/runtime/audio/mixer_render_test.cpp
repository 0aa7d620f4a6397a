// Mixer::Render frame by frame against a plain reference of what it promises:
// 32.32 positions moved on by the rate ratio, each frame read through the
// resampling filter from the frames around the position (silence before the
// first and after the last; at exactly the device rate, the frames as they
// are), and gains that glide across each period to the
// values set before it. The mixer renders in blocks with special cases for the
// sound's ends; the reference does one frame at a time, every tap alike.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/audio/resampler.h"

namespace ringcall {
namespace {

constexpr int kDeviceRate = 48000;

std::shared_ptr<const SoundData> Noise(int rate, int channels, std::int64_t frames, unsigned seed) {
  auto s = std::make_shared<SoundData>();
  s->rate = rate;
  s->channels = channels;
  s->frames = frames;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-0.8f, 0.8f);
  for (std::int64_t i = 0; i < frames * channels; ++i) s->samples.push_back(value(random));
  return s;
}

double Gain(int hundredths) { return hundredths <= -10000 ? 0.0 : std::pow(10.0, hundredths / 2000.0); }

// One voice, played once, as the mixer should render it.
class Reference {
 public:
  Reference(std::shared_ptr<const SoundData> sound, int frequency)
      : sound_(std::move(sound)),
        step_((static_cast<unsigned __int128>(frequency != 0 ? frequency : sound_->rate) << 32) / kDeviceRate) {}

  void Set(int pan, int volume) {
    target_l_ = Gain(volume - std::max(pan, 0));
    target_r_ = Gain(volume + std::min(pan, 0));
    if (!started_) {
      cur_l_ = target_l_;
      cur_r_ = target_r_;
    }
  }

  std::vector<double> Render(int frames) {
    started_ = true;
    std::vector<double> out(2 * static_cast<std::size_t>(frames), 0.0);
    for (int k = 0; k < frames && playing_; ++k) {
      const std::uint64_t i = pos_ >> 32;
      if (i >= static_cast<std::uint64_t>(sound_->frames)) {
        playing_ = false;
        break;
      }
      const double gl = cur_l_ + (target_l_ - cur_l_) * k / frames;
      const double gr = cur_r_ + (target_r_ - cur_r_) * k / frames;
      for (int side = 0; side < 2; ++side) {
        const int c = sound_->channels == 2 ? side : 0;
        out[2 * k + side] = Filtered(c) * (side == 0 ? gl : gr);
      }
      pos_ += step_;
    }
    cur_l_ = target_l_;
    cur_r_ = target_r_;
    return out;
  }

 private:
  double At(std::int64_t i, int c) const {
    if (i < 0 || i >= sound_->frames) return 0.0;  // before the first frame and after the last: silence
    return sound_->samples[static_cast<std::size_t>(i * sound_->channels + c)];
  }

  // Side `c` at the current position: at exactly the device rate from a whole
  // frame, that frame; otherwise up to the device rate, the row of taps for
  // the position; faster, the filter stretched by the rate ratio.
  double Filtered(int c) const {
    const auto i = static_cast<std::int64_t>(pos_ >> 32);
    const double stretch = static_cast<double>(step_) / 4294967296.0;
    double sum = 0;
    if (stretch == 1 && (pos_ & 0xffffffffu) == 0) {
      sum = At(i, c);
    } else if (stretch <= 1) {
      const float* taps = resampler::Taps(pos_);
      for (int k = 0; k < resampler::kTaps; ++k) sum += taps[k] * At(i - resampler::kHalf + 1 + k, c);
    } else {
      const double at = static_cast<double>(i) + static_cast<double>(pos_ & 0xffffffffu) / 4294967296.0;
      const int reach = static_cast<int>(std::ceil(resampler::kHalf * stretch));
      for (std::int64_t j = i - reach + 1; j <= i + reach; ++j)
        sum += resampler::StretchedTap(static_cast<double>(j) - at, stretch) * At(j, c);
    }
    return sum;
  }

  std::shared_ptr<const SoundData> sound_;
  std::uint64_t step_;
  std::uint64_t pos_ = 0;
  bool playing_ = true;
  bool started_ = false;
  double cur_l_ = 1, cur_r_ = 1, target_l_ = 1, target_r_ = 1;
};

TEST(MixerRender, MatchesTheFrameByFrameReference) {
  struct Case {
    const char* what;
    int rate, channels, frequency;
  };
  const Case cases[] = {
      {"mono at its own rate, slower than the device", 22050, 1, 0},
      {"mono pitched to 14000 Hz", 22050, 1, 14000},
      {"stereo pitched above the device rate", 44100, 2, 61000},
      {"mono pitched far above the device rate", 22050, 1, 150000},
      {"stereo at the device rate", 48000, 2, 0},
  };
  // Periods of every remainder modulo four, and settings changed between some of them.
  const int periods[] = {256, 253, 7, 1, 512, 130, 255, 254, 256, 600, 1023, 256};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<const SoundData> sound = Noise(c.rate, c.channels, 1001, 7);
    Mixer mixer(kDeviceRate);
    const int v = mixer.AddVoice();
    mixer.Load(v, sound);
    mixer.SetFrequency(v, c.frequency);
    mixer.SetPan(v, -1800);
    Reference reference(sound, c.frequency);
    reference.Set(-1800, 0);
    mixer.Play(v, false);

    int rendered = 0;
    for (std::size_t p = 0; p < std::size(periods); ++p) {
      if (p == 2) {
        mixer.SetPan(v, 2000);
        mixer.SetVolume(v, -600);
        reference.Set(2000, -600);
      }
      if (p == 5) {
        mixer.SetPan(v, -10000);
        mixer.SetVolume(v, -100);
        reference.Set(-10000, -100);
      }
      std::vector<float> out(2 * static_cast<std::size_t>(periods[p]));
      mixer.Render(out.data(), periods[p]);
      const std::vector<double> expected = reference.Render(periods[p]);
      for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], expected[i], 2e-6)
            << "frame " << rendered + static_cast<int>(i / 2) << (i % 2 ? " right" : " left");
      }
      rendered += periods[p];
    }
    EXPECT_FALSE(mixer.IsPlayingOnce(v)) << "the sound should have ended within the periods rendered";
  }
}

}  // namespace
}  // namespace ringcall
