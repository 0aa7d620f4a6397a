#include "runtime/mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ringcall {

namespace {
constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
constexpr float kTailDecay = 0.99f;  // about -40 dB in 10 ms at 48 kHz

float DbHundredthsToGain(int hundredths) {
  if (hundredths <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}
}  // namespace

Mixer::Mixer(int device_rate) : device_rate_(device_rate > 0 ? device_rate : 48000) {}

void Mixer::Gains(int pan, int volume, float& left, float& right) {
  // Positive pan attenuates the left side by pan/100 dB, negative the right.
  left = DbHundredthsToGain(volume - std::max(pan, 0));
  right = DbHundredthsToGain(volume + std::min(pan, 0));
}

void Mixer::SetDeviceRate(int rate) {
  std::lock_guard lock(mutex_);
  if (rate <= 0) return;
  device_rate_ = rate;
  for (Voice& v : voices_) UpdateStep(v);
}

int Mixer::AddVoice() {
  std::lock_guard lock(mutex_);
  voices_.emplace_back();
  return static_cast<int>(voices_.size()) - 1;
}

void Mixer::UpdateStep(Voice& v) const {
  const int rate = v.frequency != 0 ? v.frequency : (v.sound ? v.sound->rate : device_rate_);
  v.step = static_cast<std::uint64_t>((static_cast<unsigned __int128>(rate) << 32) / static_cast<unsigned>(device_rate_));
}

void Mixer::Silence(Voice& v) {
  if (v.playing) {
    tail_l_ += v.last_l;
    tail_r_ += v.last_r;
  }
  v.last_l = v.last_r = 0;
  v.playing = false;
}

void Mixer::Load(int voice, std::shared_ptr<const SoundData> sound) {
  std::shared_ptr<const SoundData> old;
  {
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    Silence(v);
    old = std::exchange(v.sound, std::move(sound));
    v.pos = 0;
    v.looping = false;
    v.pan = v.volume = v.frequency = 0;
    Gains(0, 0, v.gain_l, v.gain_r);
    v.cur_l = v.gain_l;
    v.cur_r = v.gain_r;
    UpdateStep(v);
  }
  // `old` is released here, outside the lock, so the audio thread never waits on a free.
}

void Mixer::Play(int voice, bool loop) {
  std::lock_guard lock(mutex_);
  Voice& v = voices_[voice];
  v.looping = loop;
  if (!v.sound || v.sound->frames == 0) return;
  if (!v.playing) {
    // A sound starts at the pan and volume set before it: gains glide only while it plays.
    v.cur_l = v.gain_l;
    v.cur_r = v.gain_r;
  }
  v.playing = true;
}

void Mixer::Stop(int voice) {
  std::lock_guard lock(mutex_);
  Silence(voices_[voice]);
}

bool Mixer::IsPlayingOnce(int voice) const {
  std::lock_guard lock(mutex_);
  const Voice& v = voices_[voice];
  return v.playing && !v.looping;
}

void Mixer::SetPan(int voice, int pan) {
  std::lock_guard lock(mutex_);
  Voice& v = voices_[voice];
  v.pan = pan;
  Gains(v.pan, v.volume, v.gain_l, v.gain_r);
}

void Mixer::SetVolume(int voice, int volume) {
  std::lock_guard lock(mutex_);
  Voice& v = voices_[voice];
  v.volume = volume;
  Gains(v.pan, v.volume, v.gain_l, v.gain_r);
}

void Mixer::SetFrequency(int voice, int hz) {
  std::lock_guard lock(mutex_);
  Voice& v = voices_[voice];
  v.frequency = hz;
  UpdateStep(v);
}

void Mixer::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  master_target_ = muted ? 0.0f : 1.0f;
}

void Mixer::RenderVoice(Voice& v, float* out, int frames) {
  const SoundData& s = *v.sound;
  const float* data = s.samples.data();
  const std::uint64_t length = static_cast<std::uint64_t>(s.frames);
  const bool stereo = s.channels == 2;
  // Gains glide from their last values to the targets over the period: no zipper clicks.
  float gl = v.cur_l, gr = v.cur_r;
  const float dgl = (v.gain_l - gl) / static_cast<float>(frames);
  const float dgr = (v.gain_r - gr) / static_cast<float>(frames);
  float l = 0, r = 0;
  int done = 0;
  while (done < frames && v.playing) {
    const std::uint64_t index = v.pos >> 32;
    // Frames that can be rendered before the interpolation reaches the last source frame.
    std::int64_t run = 0;
    if (index + 1 < length) {
      const std::uint64_t room = ((length - 1) << 32) - v.pos;
      run = static_cast<std::int64_t>((room + v.step - 1) / std::max<std::uint64_t>(v.step, 1));
      run = std::min<std::int64_t>(run, frames - done);
    }
    if (run > 0) {
      float* o = out + 2 * done;
      std::uint64_t pos = v.pos;
      const std::uint64_t step = v.step;
      if (stereo) {
        for (std::int64_t k = 0; k < run; ++k) {
          const std::uint64_t i = pos >> 32;
          const float f = static_cast<float>(pos & 0xffffffffu) * (1.0f / 4294967296.0f);
          const float* a = data + 2 * i;
          l = a[0] + (a[2] - a[0]) * f;
          r = a[1] + (a[3] - a[1]) * f;
          l *= gl;
          r *= gr;
          o[2 * k] += l;
          o[2 * k + 1] += r;
          gl += dgl;
          gr += dgr;
          pos += step;
        }
      } else {
        for (std::int64_t k = 0; k < run; ++k) {
          const std::uint64_t i = pos >> 32;
          const float f = static_cast<float>(pos & 0xffffffffu) * (1.0f / 4294967296.0f);
          const float x = data[i] + (data[i + 1] - data[i]) * f;
          l = x * gl;
          r = x * gr;
          o[2 * k] += l;
          o[2 * k + 1] += r;
          gl += dgl;
          gr += dgr;
          pos += step;
        }
      }
      v.pos = pos;
      done += static_cast<int>(run);
      continue;
    }
    // The last source frame: interpolate towards the start (looping) or silence.
    const std::uint64_t i = v.pos >> 32;
    if (i >= length) {
      if (v.looping) {
        v.pos %= (length << 32);
      } else {
        v.playing = false;
        v.pos = 0;  // a sound played once rewinds at its end
        l = r = 0;
      }
      continue;
    }
    const float f = static_cast<float>(v.pos & 0xffffffffu) * (1.0f / 4294967296.0f);
    const int ch = s.channels;
    const float al = data[i * ch], ar = data[i * ch + (stereo ? 1 : 0)];
    const float bl = v.looping ? data[0] : 0.0f;
    const float br = v.looping ? data[stereo ? 1 : 0] : 0.0f;
    l = (al + (bl - al) * f) * gl;
    r = (ar + (br - ar) * f) * gr;
    out[2 * done] += l;
    out[2 * done + 1] += r;
    gl += dgl;
    gr += dgr;
    v.pos += v.step;
    ++done;
  }
  // A sound that reached its end on the period's last frame ends now, as Advance would end it.
  if (v.playing && (v.pos >> 32) >= length) {
    if (v.looping) {
      v.pos %= (length << 32);
    } else {
      v.playing = false;
      v.pos = 0;
    }
  }
  v.cur_l = v.gain_l;
  v.cur_r = v.gain_r;
  v.last_l = v.playing ? l : 0.0f;
  v.last_r = v.playing ? r : 0.0f;
}

void Mixer::Render(float* out, int frames) {
  std::fill(out, out + 2 * frames, 0.0f);
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.playing && v.sound) {
      RenderVoice(v, out, frames);
    } else {
      v.cur_l = v.gain_l;
      v.cur_r = v.gain_r;
    }
  }
  const float m0 = master_;
  const float dm = (master_target_ - m0) / static_cast<float>(frames);
  float m = m0;
  for (int k = 0; k < frames; ++k) {
    tail_l_ *= kTailDecay;
    tail_r_ *= kTailDecay;
    out[2 * k] = (out[2 * k] + tail_l_) * m;
    out[2 * k + 1] = (out[2 * k + 1] + tail_r_) * m;
    m += dm;
  }
  master_ = master_target_;
}

void Mixer::Advance(std::int64_t frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    v.cur_l = v.gain_l;
    v.cur_r = v.gain_r;
    if (!v.playing || !v.sound) continue;
    const unsigned __int128 length = static_cast<unsigned __int128>(v.sound->frames) << 32;
    const unsigned __int128 pos = v.pos + static_cast<unsigned __int128>(v.step) * static_cast<std::uint64_t>(frames);
    if (pos < length) {
      v.pos = static_cast<std::uint64_t>(pos);
    } else if (v.looping) {
      v.pos = static_cast<std::uint64_t>(pos % length);
    } else {
      v.playing = false;
      v.pos = 0;
    }
  }
  tail_l_ = tail_r_ = 0;
  master_ = master_target_;
}

std::int64_t Mixer::FramesUntilNextEnd() const {
  std::lock_guard lock(mutex_);
  std::int64_t best = -1;
  for (const Voice& v : voices_) {
    if (!v.playing || v.looping || !v.sound || v.step == 0) continue;
    const std::uint64_t length = static_cast<std::uint64_t>(v.sound->frames) << 32;
    const std::uint64_t left = length > v.pos ? length - v.pos : 0;
    const auto frames = static_cast<std::int64_t>((left + v.step - 1) / v.step);
    if (best < 0 || frames < best) best = frames;
  }
  return best;
}

}  // namespace ringcall
