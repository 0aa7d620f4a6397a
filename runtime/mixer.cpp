#include "runtime/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ringcall {

namespace {
constexpr float kTailDecay = 0.99f;  // about -40 dB in 10 ms at 48 kHz
constexpr float kTailFloor = 1e-7f;  // -140 dB: inaudible

float DbHundredthsToGain(int hundredths) {
  if (hundredths <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// The interpolation weight of the next source frame: the position's fraction,
// to 24 bits so that it converts to float exactly (the same in every path).
inline float Fraction(std::uint64_t pos) {
  return static_cast<float>(static_cast<std::int32_t>((pos & 0xffffffffu) >> 8)) * (1.0f / 16777216.0f);
}

// One source frame at the 32.32 position `pos`, interpolated linearly towards
// the next frame: `sl` and `sr` are its two sides (a mono frame gives both).
template <int kChannels>
inline void Sample(const float* data, std::uint64_t pos, float& sl, float& sr) {
  const std::uint64_t i = pos >> 32;
  const float f = Fraction(pos);
  if constexpr (kChannels == 2) {
    const float* a = data + 2 * i;
    sl = a[0] + (a[2] - a[0]) * f;
    sr = a[1] + (a[3] - a[1]) * f;
  } else {
    sl = sr = data[i] + (data[i + 1] - data[i]) * f;
  }
}

#if defined(__SSE2__)
// Two consecutive floats in the low half of a vector.
inline __m128 LoadPair(const float* p) {
  double both;
  std::memcpy(&both, p, sizeof both);
  return _mm_castpd_ps(_mm_set_sd(both));
}

// The SSE part of MixRun: whole blocks of four frames, the two sides of two
// frames side by side in one vector, as they lie in the output. Returns the
// frames it mixed.
template <int kChannels>
std::int64_t MixBlocks(const float* data, float* o, std::int64_t run, std::uint64_t& pos, std::uint64_t step,
                       float& gl, float& gr, float dgl, float dgr, float& l, float& r) {
  const std::int64_t blocks = run / 4;
  if (blocks == 0) return 0;
  // The low 32 bits of the four positions, which wrap exactly as the 64-bit ones do.
  const auto lo = static_cast<std::uint32_t>(pos);
  const auto s = static_cast<std::uint32_t>(step);
  __m128i frac = _mm_setr_epi32(static_cast<int>(lo), static_cast<int>(lo + s), static_cast<int>(lo + 2 * s),
                                static_cast<int>(lo + 3 * s));
  const __m128i frac_step = _mm_set1_epi32(static_cast<int>(4 * s));
  const __m128 to_weight = _mm_set1_ps(1.0f / 16777216.0f);
  __m128 g01 = _mm_setr_ps(gl, gr, gl + dgl, gr + dgr);
  __m128 g23 = _mm_setr_ps(gl + 2 * dgl, gr + 2 * dgr, gl + 3 * dgl, gr + 3 * dgr);
  const __m128 dg = _mm_setr_ps(4 * dgl, 4 * dgr, 4 * dgl, 4 * dgr);
  __m128 last = _mm_setzero_ps();
  for (std::int64_t b = 0; b < blocks; ++b) {
    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(frac, 8)), to_weight);
    const std::uint64_t i0 = pos >> 32, i1 = (pos + step) >> 32, i2 = (pos + 2 * step) >> 32,
                        i3 = (pos + 3 * step) >> 32;
    __m128 y01, y23;
    if constexpr (kChannels == 2) {
      // Each load holds a frame and the next: {L, R, L', R'}.
      const __m128 v0 = _mm_loadu_ps(data + 2 * i0), v1 = _mm_loadu_ps(data + 2 * i1);
      const __m128 v2 = _mm_loadu_ps(data + 2 * i2), v3 = _mm_loadu_ps(data + 2 * i3);
      const __m128 a01 = _mm_movelh_ps(v0, v1), b01 = _mm_movehl_ps(v1, v0);
      const __m128 a23 = _mm_movelh_ps(v2, v3), b23 = _mm_movehl_ps(v3, v2);
      const __m128 f01 = _mm_unpacklo_ps(f, f), f23 = _mm_unpackhi_ps(f, f);
      y01 = _mm_add_ps(a01, _mm_mul_ps(_mm_sub_ps(b01, a01), f01));
      y23 = _mm_add_ps(a23, _mm_mul_ps(_mm_sub_ps(b23, a23), f23));
    } else {
      // Each pair is a frame and the next: {x, x'}.
      const __m128 v01 = _mm_movelh_ps(LoadPair(data + i0), LoadPair(data + i1));
      const __m128 v23 = _mm_movelh_ps(LoadPair(data + i2), LoadPair(data + i3));
      const __m128 a = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 b = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(3, 1, 3, 1));
      const __m128 x = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
      y01 = _mm_unpacklo_ps(x, x);
      y23 = _mm_unpackhi_ps(x, x);
    }
    float* q = o + 8 * b;
    _mm_storeu_ps(q, _mm_add_ps(_mm_loadu_ps(q), _mm_mul_ps(y01, g01)));
    last = _mm_mul_ps(y23, g23);
    _mm_storeu_ps(q + 4, _mm_add_ps(_mm_loadu_ps(q + 4), last));
    g01 = _mm_add_ps(g01, dg);
    g23 = _mm_add_ps(g23, dg);
    frac = _mm_add_epi32(frac, frac_step);
    pos += 4 * step;
  }
  gl = _mm_cvtss_f32(g01);
  gr = _mm_cvtss_f32(_mm_shuffle_ps(g01, g01, _MM_SHUFFLE(1, 1, 1, 1)));
  l = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(2, 2, 2, 2)));
  r = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3)));
  return 4 * blocks;
}
#endif

// Mixes `run` frames of one voice into `o` (interleaved stereo), reading from
// `pos` by `step`, with the gains gliding by `dgl` and `dgr` per frame; leaves
// in `l` and `r` the last frame it added. Every frame of the run interpolates
// between two frames of the sound.
template <int kChannels>
void MixRun(const float* data, float* o, std::int64_t run, std::uint64_t& pos, std::uint64_t step, float& gl,
            float& gr, float dgl, float dgr, float& l, float& r) {
  std::int64_t k = 0;
#if defined(__SSE2__)
  k = MixBlocks<kChannels>(data, o, run, pos, step, gl, gr, dgl, dgr, l, r);
#endif
  for (; k < run; ++k) {
    float sl, sr;
    Sample<kChannels>(data, pos, sl, sr);
    l = sl * gl;
    r = sr * gr;
    o[2 * k] += l;
    o[2 * k + 1] += r;
    gl += dgl;
    gr += dgr;
    pos += step;
  }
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
      std::uint64_t pos = v.pos;
      if (stereo) {
        MixRun<2>(data, out + 2 * done, run, pos, v.step, gl, gr, dgl, dgr, l, r);
      } else {
        MixRun<1>(data, out + 2 * done, run, pos, v.step, gl, gr, dgl, dgr, l, r);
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
    const float f = Fraction(v.pos);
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

void Mixer::SetEndListener(EndListener listener, void* context) {
  std::lock_guard lock(mutex_);
  end_listener_ = listener;
  end_context_ = context;
}

void Mixer::Render(float* out, int frames) {
  std::fill(out, out + 2 * frames, 0.0f);
  if (frames <= 0) return;
  std::unique_lock lock(mutex_);
  bool ended = false;
  for (Voice& v : voices_) {
    if (v.playing && v.sound) {
      RenderVoice(v, out, frames);
      ended = ended || !v.playing;
    } else {
      v.cur_l = v.gain_l;
      v.cur_r = v.gain_r;
    }
  }
  const float m0 = master_;
  const float dm = (master_target_ - m0) / static_cast<float>(frames);
  const EndListener listener = ended ? end_listener_ : nullptr;
  void* const context = end_context_;
  if (tail_l_ != 0.0f || tail_r_ != 0.0f || m0 != 1.0f || dm != 0.0f) ApplyTailsAndMaster(out, frames, m0, dm);
  lock.unlock();
  if (listener != nullptr) listener(context);
}

void Mixer::ApplyTailsAndMaster(float* out, int frames, float m0, float dm) {
  float m = m0;
  for (int k = 0; k < frames; ++k) {
    tail_l_ *= kTailDecay;
    tail_r_ *= kTailDecay;
    out[2 * k] = (out[2 * k] + tail_l_) * m;
    out[2 * k + 1] = (out[2 * k + 1] + tail_r_) * m;
    m += dm;
  }
  // A decayed tail ends at zero rather than lingering among the denormals,
  // whose arithmetic is many times slower.
  if (std::fabs(tail_l_) < kTailFloor) tail_l_ = 0.0f;
  if (std::fabs(tail_r_) < kTailFloor) tail_r_ = 0.0f;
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
