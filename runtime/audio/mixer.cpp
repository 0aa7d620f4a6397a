#include "runtime/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "runtime/audio/resampler.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ringcall {

namespace {
constexpr float kTailDecay = 0.99f;  // about -40 dB in 10 ms at 48 kHz
constexpr float kTailFloor = 1e-7f;  // -140 dB: inaudible

float DbHundredthsToGain(int hundredths) {
  if (hundredths <= -10000) return 0.0f;
  return static_cast<float>(std::exp(hundredths * (std::numbers::ln10 / 2000.0)));  // 10^(h/2000), and cheaper than pow
}

using resampler::kHalf;
using resampler::kTaps;

// The two filters the runs below read through: kTaps frames of the sound
// itself, or resampler::kShortTaps frames of its doubled copy.
template <int kN>
inline const float* TapsFor(const float* rows, std::uint64_t pos) {
  if constexpr (kN == kTaps) {
    return resampler::Taps(rows, pos);
  } else {
    static_assert(kN == resampler::kShortTaps);
    return resampler::ShortTaps(rows, pos);
  }
}

// The first frame (of the sound, or of its doubled copy) that the filter reads for the 32.32 position `p`.
template <int kChannels, int kN>
inline const float* Window(const float* data, std::uint64_t p) {
  constexpr int kShift = kN == kTaps ? 32 : 31;
  return data + kChannels * ((p >> kShift) - (kN / 2 - 1));
}

// One voice while a run of its frames is mixed: where it reads and how fast,
// its gains gliding towards their targets, and the last frame it added.
struct Cursor {
  std::uint64_t pos;   // source frames, 32.32 fixed point
  std::uint64_t step;  // source frames per output frame, 32.32
  float gl, gr;        // the gains of the next frame
  float dgl, dgr;      // their change per frame
  float l = 0, r = 0;  // the last frame added, after the gains
};

// Adds one source frame (its two sides) at the cursor's gains and moves the cursor on.
inline void Add(float* o, Cursor& c, float sl, float sr) {
  c.l = sl * c.gl;
  c.r = sr * c.gr;
  o[0] += c.l;
  o[1] += c.r;
  c.gl += c.dgl;
  c.gr += c.dgr;
  c.pos += c.step;
}

// The frame at `pos`, read through the filter from frames that all lie in the
// sound, for a sound played at the device rate or slower.
template <int kChannels, int kN>
inline void Interpolate(const float* rows, const float* data, std::uint64_t pos, float& sl, float& sr) {
  const float* taps = TapsFor<kN>(rows, pos);
  const float* x = Window<kChannels, kN>(data, pos);
  float a = 0, b = 0;
#pragma GCC unroll 16
  for (int k = 0; k < kN; ++k) {
    a += taps[k] * x[kChannels * k];
    if constexpr (kChannels == 2) b += taps[k] * x[2 * k + 1];
  }
  sl = a;
  sr = kChannels == 2 ? b : a;
}

#if defined(__SSE2__)
constexpr int kChunk = 64;  // frames filtered at a time before they are mixed
static_assert(kTaps % 8 == 0 && resampler::kShortTaps % 8 == 0, "the vector loops read taps eight at a time");

// One mono frame's products, summed to four partial sums.
template <int kN>
inline __m128 MonoPartials(const float* x, const float* taps) {
  __m128 acc = _mm_mul_ps(_mm_loadu_ps(x), _mm_loadu_ps(taps));
#pragma GCC unroll 8
  for (int k = 4; k < kN; k += 4) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(x + k), _mm_loadu_ps(taps + k)));
  return acc;
}

// One stereo frame: {left, right} in the low half. The frames are interleaved,
// so each tap is used twice: {t0, t0, t1, t1} against {L0, R0, L1, R1}.
template <int kN>
inline __m128 StereoFrame(const float* x, const float* taps) {
  __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
#pragma GCC unroll 8
  for (int k = 0; k < kN; k += 4) {
    const __m128 t = _mm_loadu_ps(taps + k);
    a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(x + 2 * k), _mm_unpacklo_ps(t, t)));
    b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(x + 2 * k + 4), _mm_unpackhi_ps(t, t)));
  }
  a = _mm_add_ps(a, b);
  return _mm_add_ps(a, _mm_movehl_ps(a, a));
}

// Reads `n` frames (a multiple of four) from `pos` by `step` through the
// filter into `y`: one value a frame for a mono sound, two for a stereo one.
template <int kChannels, int kN>
void FilterSse(const float* rows, const float* data, std::uint64_t pos, std::uint64_t step, int n, float* y) {
  for (int f = 0; f < n; f += 4, pos += 4 * step) {
    const std::uint64_t p0 = pos, p1 = pos + step, p2 = pos + 2 * step, p3 = pos + 3 * step;
    const float *t0 = TapsFor<kN>(rows, p0), *t1 = TapsFor<kN>(rows, p1);
    const float *t2 = TapsFor<kN>(rows, p2), *t3 = TapsFor<kN>(rows, p3);
    if constexpr (kChannels == 2) {
      _mm_storeu_ps(y + 2 * f, _mm_movelh_ps(StereoFrame<kN>(Window<2, kN>(data, p0), t0),
                                             StereoFrame<kN>(Window<2, kN>(data, p1), t1)));
      _mm_storeu_ps(y + 2 * f + 4, _mm_movelh_ps(StereoFrame<kN>(Window<2, kN>(data, p2), t2),
                                                 StereoFrame<kN>(Window<2, kN>(data, p3), t3)));
    } else {
      __m128 a = MonoPartials<kN>(Window<1, kN>(data, p0), t0), b = MonoPartials<kN>(Window<1, kN>(data, p1), t1);
      __m128 c = MonoPartials<kN>(Window<1, kN>(data, p2), t2), d = MonoPartials<kN>(Window<1, kN>(data, p3), t3);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      _mm_storeu_ps(y + f, _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)));
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RINGCALL_MIXER_AVX2 1
// The same with AVX2 and fused multiply-adds, on processors that have them:
// eight taps at a time.
template <int kChannels, int kN>
__attribute__((target("avx2,fma"))) void FilterAvx2(const float* rows, const float* data, std::uint64_t pos,
                                                    std::uint64_t step, int n, float* y) {
  const __m256i twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  for (int f = 0; f < n; f += 4, pos += 4 * step) {
    __m256 acc[4];
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t p = pos + static_cast<std::uint64_t>(i) * step;
      const float* x = Window<kChannels, kN>(data, p);
      const float* t = TapsFor<kN>(rows, p);
      __m256 a = _mm256_setzero_ps();
      if constexpr (kChannels == 2) {
#pragma GCC unroll 8
        for (int k = 0; k < kN; k += 4) {
          const __m256 tt = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_loadu_ps(t + k)), twice);
          a = _mm256_fmadd_ps(_mm256_loadu_ps(x + 2 * k), tt, a);
        }
      } else {
#pragma GCC unroll 8
        for (int k = 0; k < kN; k += 8) a = _mm256_fmadd_ps(_mm256_loadu_ps(x + k), _mm256_loadu_ps(t + k), a);
      }
      acc[i] = a;
    }
    if constexpr (kChannels == 2) {
      for (int i = 0; i < 4; ++i) {
        // {L, R, L, R, ...} partial sums down to {L, R}.
        const __m128 h = _mm_add_ps(_mm256_castps256_ps128(acc[i]), _mm256_extractf128_ps(acc[i], 1));
        _mm_storel_pi(reinterpret_cast<__m64*>(y + 2 * (f + i)), _mm_add_ps(h, _mm_movehl_ps(h, h)));
      }
    } else {
      const __m256 s = _mm256_hadd_ps(_mm256_hadd_ps(acc[0], acc[1]), _mm256_hadd_ps(acc[2], acc[3]));
      _mm_storeu_ps(y + f, _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1)));
    }
  }
}

// One stereo frame of a doubled copy through the short filter: {L, R, L, R |
// L, R, L, R} partial sums.
__attribute__((target("avx2,fma"))) inline __m256 ShortStereoAvx2(const float* rows, const float* data,
                                                                  std::uint64_t p) {
  const __m256 t = _mm256_load_ps(TapsFor<8>(rows, p));
  const float* x = Window<2, 8>(data, p);
  return _mm256_fmadd_ps(
      _mm256_loadu_ps(x + 8), _mm256_permutevar8x32_ps(t, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)),
      _mm256_mul_ps(_mm256_loadu_ps(x), _mm256_permutevar8x32_ps(t, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3))));
}

// Filters and mixes `n` frames (a multiple of four) of a sound's doubled copy
// in one pass, four frames at a time: the short filter's eight taps are one
// vector, and the four frames go straight into the output at the cursor's
// gliding gains. Moves the cursor on by the `n` frames.
template <int kChannels>
__attribute__((target("avx2,fma"))) void MixShortAvx2(const float* rows, const float* data, float* o, std::int64_t n,
                                                      Cursor& c) {
  static_assert(resampler::kShortTaps == 8, "one vector of taps a frame");
  const __m256i twice_lo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  __m256 g = _mm256_setr_ps(c.gl, c.gr, c.gl + c.dgl, c.gr + c.dgr, c.gl + 2 * c.dgl, c.gr + 2 * c.dgr,
                            c.gl + 3 * c.dgl, c.gr + 3 * c.dgr);
  const __m256 dg =
      _mm256_setr_ps(4 * c.dgl, 4 * c.dgr, 4 * c.dgl, 4 * c.dgr, 4 * c.dgl, 4 * c.dgr, 4 * c.dgl, 4 * c.dgr);
  __m256 last = _mm256_setzero_ps();
  std::uint64_t p0 = c.pos;
  const std::uint64_t step = c.step;
  for (std::int64_t f = 0; f < n; f += 4) {
    const std::uint64_t p1 = p0 + step, p2 = p1 + step, p3 = p2 + step;
    __m256 y;  // {L0, R0, L1, R1, L2, R2, L3, R3}
    if constexpr (kChannels == 1) {
      const __m256 a0 = _mm256_mul_ps(_mm256_loadu_ps(Window<1, 8>(data, p0)), _mm256_load_ps(TapsFor<8>(rows, p0)));
      const __m256 a1 = _mm256_mul_ps(_mm256_loadu_ps(Window<1, 8>(data, p1)), _mm256_load_ps(TapsFor<8>(rows, p1)));
      const __m256 a2 = _mm256_mul_ps(_mm256_loadu_ps(Window<1, 8>(data, p2)), _mm256_load_ps(TapsFor<8>(rows, p2)));
      const __m256 a3 = _mm256_mul_ps(_mm256_loadu_ps(Window<1, 8>(data, p3)), _mm256_load_ps(TapsFor<8>(rows, p3)));
      const __m256 h = _mm256_hadd_ps(_mm256_hadd_ps(a0, a1), _mm256_hadd_ps(a2, a3));
      const __m128 v = _mm_add_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1));  // {y0, y1, y2, y3}
      y = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(v), twice_lo);
    } else {
      const __m256 a0 = ShortStereoAvx2(rows, data, p0), a1 = ShortStereoAvx2(rows, data, p1);
      const __m256 a2 = ShortStereoAvx2(rows, data, p2), a3 = ShortStereoAvx2(rows, data, p3);
      const __m256 u02 = _mm256_add_ps(_mm256_permute2f128_ps(a0, a2, 0x20), _mm256_permute2f128_ps(a0, a2, 0x31));
      const __m256 u13 = _mm256_add_ps(_mm256_permute2f128_ps(a1, a3, 0x20), _mm256_permute2f128_ps(a1, a3, 0x31));
      y = _mm256_add_ps(_mm256_shuffle_ps(u02, u13, _MM_SHUFFLE(1, 0, 1, 0)),
                        _mm256_shuffle_ps(u02, u13, _MM_SHUFFLE(3, 2, 3, 2)));
    }
    float* q = o + 2 * f;
    last = _mm256_mul_ps(y, g);
    _mm256_storeu_ps(q, _mm256_add_ps(_mm256_loadu_ps(q), last));
    g = _mm256_add_ps(g, dg);
    p0 = p3 + step;
  }
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, g);
  c.gl = lanes[0];
  c.gr = lanes[1];
  _mm256_store_ps(lanes, last);
  c.l = lanes[6];
  c.r = lanes[7];
  c.pos = p0;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif

// Mixes `n` filtered frames (a multiple of four) into `o` at the cursor's
// gliding gains: the two sides of two frames side by side in one vector, as
// they lie in the output.
template <int kChannels>
void MixFiltered(const float* y, float* o, int n, Cursor& c) {
  __m128 g01 = _mm_setr_ps(c.gl, c.gr, c.gl + c.dgl, c.gr + c.dgr);
  __m128 g23 = _mm_setr_ps(c.gl + 2 * c.dgl, c.gr + 2 * c.dgr, c.gl + 3 * c.dgl, c.gr + 3 * c.dgr);
  const __m128 dg = _mm_setr_ps(4 * c.dgl, 4 * c.dgr, 4 * c.dgl, 4 * c.dgr);
  __m128 last = _mm_setzero_ps();
  for (int f = 0; f < n; f += 4) {
    __m128 y01, y23;
    if constexpr (kChannels == 2) {
      y01 = _mm_loadu_ps(y + 2 * f);
      y23 = _mm_loadu_ps(y + 2 * f + 4);
    } else {
      const __m128 x = _mm_loadu_ps(y + f);
      y01 = _mm_unpacklo_ps(x, x);
      y23 = _mm_unpackhi_ps(x, x);
    }
    float* q = o + 2 * f;
    _mm_storeu_ps(q, _mm_add_ps(_mm_loadu_ps(q), _mm_mul_ps(y01, g01)));
    last = _mm_mul_ps(y23, g23);
    _mm_storeu_ps(q + 4, _mm_add_ps(_mm_loadu_ps(q + 4), last));
    g01 = _mm_add_ps(g01, dg);
    g23 = _mm_add_ps(g23, dg);
  }
  c.gl = _mm_cvtss_f32(g01);
  c.gr = _mm_cvtss_f32(_mm_shuffle_ps(g01, g01, _MM_SHUFFLE(1, 1, 1, 1)));
  c.l = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(2, 2, 2, 2)));
  c.r = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The vector part of MixRun: whole blocks of four frames, filtered a chunk at
// a time and then mixed. Returns the frames it mixed.
template <int kChannels, int kN>
std::int64_t MixBlocks(const float* rows, const float* data, float* o, std::int64_t run, Cursor& c) {
  const std::int64_t whole = run / 4 * 4;
#if defined(RINGCALL_MIXER_AVX2)
  if constexpr (kN == resampler::kShortTaps) {
    if (whole > 0 && HasAvx2()) {
      MixShortAvx2<kChannels>(rows, data, o, whole, c);
      return whole;
    }
  }
#endif
  float y[2 * kChunk];
  for (std::int64_t done = 0; done < whole;) {
    const int n = static_cast<int>(std::min<std::int64_t>(kChunk, whole - done));
#if defined(RINGCALL_MIXER_AVX2)
    if (HasAvx2()) {
      FilterAvx2<kChannels, kN>(rows, data, c.pos, c.step, n, y);
    } else {
      FilterSse<kChannels, kN>(rows, data, c.pos, c.step, n, y);
    }
#else
    FilterSse<kChannels, kN>(rows, data, c.pos, c.step, n, y);
#endif
    MixFiltered<kChannels>(y, o + 2 * done, n, c);
    c.pos += static_cast<std::uint64_t>(n) * c.step;
    done += n;
  }
  return whole;
}
#endif

// Mixes `run` frames of one voice into `o` (interleaved stereo), every one of
// them read through the filter from frames inside the sound, at the device
// rate or slower: kTaps frames of the sound itself (`data`, `rows` from
// resampler::Rows) or kShortTaps frames of its doubled copy (`data` the copy,
// `rows` from resampler::ShortRows).
template <int kChannels, int kN>
void MixRun(const float* rows, const float* data, float* o, std::int64_t run, Cursor& c) {
  std::int64_t k = 0;
#if defined(__SSE2__)
  k = MixBlocks<kChannels, kN>(rows, data, o, run, c);
#endif
  for (; k < run; ++k) {
    float sl, sr;
    Interpolate<kChannels, kN>(rows, data, c.pos, sl, sr);
    Add(o + 2 * k, c, sl, sr);
  }
}

// Mixes `run` frames of a voice played at exactly the device rate from a whole
// frame: each output frame is the next frame of the sound, with no filter.
template <int kChannels>
void MixCopy(const float* data, float* o, std::int64_t run, Cursor& c) {
  const float* x = data + kChannels * (c.pos >> 32);
  std::int64_t k = 0;
#if defined(__SSE2__)
  // The frames as they lie are what the filter would have made of them.
  const auto whole = static_cast<int>(run / 4 * 4);  // a run never outlasts the period
  if (whole > 0) {
    MixFiltered<kChannels>(x, o, whole, c);
    c.pos += static_cast<std::uint64_t>(whole) * c.step;
    k = whole;
  }
#endif
  for (; k < run; ++k) Add(o + 2 * k, c, x[kChannels * k], x[kChannels * k + kChannels - 1]);
}

// The frame at `pos` anywhere in the sound, one at a time: near its ends the
// frames beyond are silence, or the sound's other end when it loops; a sound
// played `stretch` (> 1) times faster than the device rate reads through the
// stretched filter, which cuts what would alias.
void SampleAnywhere(const SoundData& s, bool looping, const float* rows, std::uint64_t pos, double stretch, float& sl,
                    float& sr) {
  constexpr int kMost = 2 * static_cast<int>(kHalf * resampler::kMaxStretch);
  const auto i = static_cast<std::int64_t>(pos >> 32);
  const bool stretched = stretch > 1;
  const int reach = stretched ? static_cast<int>(std::ceil(kHalf * stretch)) : kHalf;
  const std::int64_t first = i - reach + 1;
  const int count = 2 * reach;
  const int ch = s.channels;
  float window[2 * kMost];
  const float* x = s.samples.data() + first * ch;
  if (first < 0 || first + count > s.frames) {
    for (int n = 0; n < count; ++n) {
      std::int64_t j = first + n;
      if (looping) j = ((j % s.frames) + s.frames) % s.frames;
      const bool inside = j >= 0 && j < s.frames;
      for (int c = 0; c < ch; ++c) window[n * ch + c] = inside ? s.samples[static_cast<std::size_t>(j * ch + c)] : 0.0f;
    }
    x = window;
  }
  const float* taps = resampler::Taps(rows, pos);
  float stretched_taps[kMost];
  if (stretched) {
    resampler::StretchedTaps(static_cast<double>(pos & 0xffffffffu) / 4294967296.0, stretch, reach, stretched_taps);
    taps = stretched_taps;
  }
  float a = 0, b = 0;
  for (int n = 0; n < count; ++n) {
    a += taps[n] * x[n * ch];
    b += taps[n] * x[n * ch + ch - 1];
  }
  sl = a;
  sr = b;
}

}  // namespace

Mixer::Mixer(int device_rate) : device_rate_(device_rate > 0 ? device_rate : 48000) {
  resampler::Prepare();  // here rather than on the audio thread's first period
}

void Mixer::Gains(int pan, int volume, float& left, float& right) {
  // Positive pan attenuates the left side by pan/100 dB, negative the right.
  left = DbHundredthsToGain(volume - std::max(pan, 0));
  right = DbHundredthsToGain(volume + std::min(pan, 0));
}

void Mixer::SetDeviceRate(int rate) {
  if (rate <= 0) return;
  {
    std::lock_guard lock(mutex_);
    device_rate_ = rate;
    for (Voice& v : voices_) UpdateStep(v);
  }
  Tell({.kind = MixerChange::Kind::kDeviceRate, .value = rate});
}

int Mixer::AddVoice(bool own) {
  int voice;
  {
    std::lock_guard lock(mutex_);
    voices_.emplace_back().own = own;
    voice = static_cast<int>(voices_.size()) - 1;
  }
  Tell({.kind = MixerChange::Kind::kAddVoice, .voice = voice, .value = own ? 1 : 0});
  return voice;
}

void Mixer::Aim(Voice& v) const {
  Gains(v.pan, v.volume, v.gain_l, v.gain_r);
  // At the default levels this multiplies by exactly 1: the mix is unchanged.
  const float level = v.background ? level_all_ * level_background_ : level_all_;
  v.gain_l *= level;
  v.gain_r *= level;
}

void Mixer::UpdateStep(Voice& v) const {
  const int rate = v.frequency != 0 ? v.frequency : (v.sound ? v.sound->rate : device_rate_);
  v.step =
      static_cast<std::uint64_t>((static_cast<unsigned __int128>(rate) << 32) / static_cast<unsigned>(device_rate_));
}

void Mixer::Silence(Voice& v) {
  if (v.playing) {
    tail_l_ += v.last_l;
    tail_r_ += v.last_r;
  }
  v.last_l = v.last_r = 0;
  v.playing = false;
}

void Mixer::Load(int voice, std::shared_ptr<const SoundData> sound, bool background) {
  Tell({.kind = MixerChange::Kind::kLoad, .voice = voice, .value = background ? 1 : 0, .sound = &sound});
  std::shared_ptr<const SoundData> old;
  {
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    Silence(v);
    old = std::exchange(v.sound, std::move(sound));
    v.pos = 0;
    v.looping = false;
    v.pan = v.volume = v.frequency = 0;
    v.background = background;
    Aim(v);
    v.cur_l = v.gain_l;
    v.cur_r = v.gain_r;
    UpdateStep(v);
  }
  // `old` is released here, outside the lock, so the audio thread never waits on a free.
}

void Mixer::Play(int voice, bool loop) {
  {
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    v.looping = loop;
    if (v.sound && v.sound->frames > 0) {
      if (!v.playing) {
        // A sound starts at the pan and volume set before it: gains glide only while it plays.
        v.cur_l = v.gain_l;
        v.cur_r = v.gain_r;
      }
      v.playing = true;
    }
  }
  Tell({.kind = MixerChange::Kind::kPlay, .voice = voice, .value = loop ? 1 : 0});
}

void Mixer::Stop(int voice) {
  {
    std::lock_guard lock(mutex_);
    Silence(voices_[voice]);
  }
  Tell({.kind = MixerChange::Kind::kStop, .voice = voice});
}

bool Mixer::IsPlayingOnce(int voice) const {
  std::lock_guard lock(mutex_);
  const Voice& v = voices_[voice];
  return v.playing && !v.looping;
}

void Mixer::SetPan(int voice, int pan) {
  {
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    v.pan = pan;
    Aim(v);
  }
  Tell({.kind = MixerChange::Kind::kPan, .voice = voice, .value = pan});
}

void Mixer::SetVolume(int voice, int volume) {
  {
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    v.volume = volume;
    Aim(v);
  }
  Tell({.kind = MixerChange::Kind::kVolume, .voice = voice, .value = volume});
}

void Mixer::SetFrequency(int voice, int hz) {
  {
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    v.frequency = hz;
    UpdateStep(v);
  }
  Tell({.kind = MixerChange::Kind::kFrequency, .voice = voice, .value = hz});
}

void Mixer::SetMuted(bool muted) {
  {
    std::lock_guard lock(mutex_);
    master_target_ = muted ? 0.0f : 1.0f;
  }
  Tell({.kind = MixerChange::Kind::kMute, .value = muted ? 1 : 0});
}

void Mixer::SetLevels(float background, float all) {
  {
    std::lock_guard lock(mutex_);
    level_background_ = background;
    level_all_ = all;
    for (Voice& v : voices_) Aim(v);
  }
  Tell({.kind = MixerChange::Kind::kLevels, .background_level = background, .all_level = all});
}

void Mixer::SetPaused(bool paused) {
  Tell({.kind = MixerChange::Kind::kPause, .value = paused ? 1 : 0});
  std::lock_guard lock(mutex_);
  if (paused == paused_) return;
  paused_ = paused;
  for (Voice& v : voices_) {
    if (v.own || !v.playing) continue;
    if (paused) {
      // The voice's last sample decays instead of jumping to 0 ...
      tail_l_ += v.last_l;
      tail_r_ += v.last_r;
      v.last_l = v.last_r = 0;
    } else {
      // ... and comes back in over the first period.
      v.cur_l = v.cur_r = 0;
    }
  }
}

void Mixer::MoveTo(Voice& v, unsigned __int128 pos) {
  const unsigned __int128 length = static_cast<unsigned __int128>(v.sound->frames) << 32;
  if (pos < length) {
    v.pos = static_cast<std::uint64_t>(pos);
  } else if (v.looping) {
    v.pos = static_cast<std::uint64_t>(pos % length);
  } else if (sink_) {
    v.pos = static_cast<std::uint64_t>(length);  // the other mixer says when it has ended
  } else {
    v.playing = false;
    v.pos = 0;  // a sound played once rewinds at its end
    if (!v.own) ++program_ends_;
  }
}

void Mixer::RenderVoice(Voice& v, float* out, int frames) {
  const SoundData& s = *v.sound;
  const float* data = s.samples.data();
  const auto length = static_cast<std::uint64_t>(s.frames);
  const bool stereo = s.channels == 2;
  const float* rows = resampler::Rows();
  const float* doubled = s.doubled.empty() ? nullptr : s.doubled.data();
  const float* short_rows = resampler::ShortRows();
  constexpr std::uint64_t kMargin = resampler::kDoubledMargin;
  constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
  // A sound played faster than the device rate goes through the filter stretched by the ratio.
  const bool faster = v.step > kOne;
  const double stretch = std::min(static_cast<double>(v.step) / static_cast<double>(kOne), resampler::kMaxStretch);
  // Gains glide from their last values to the targets over the period: no zipper clicks.
  Cursor c{v.pos,
           v.step,
           v.cur_l,
           v.cur_r,
           (v.gain_l - v.cur_l) / static_cast<float>(frames),
           (v.gain_r - v.cur_r) / static_cast<float>(frames)};
  int done = 0;
  while (done < frames && v.playing) {
    const std::uint64_t index = c.pos >> 32;
    if (index >= length) {
      MoveTo(v, c.pos);
      c.pos = v.pos;
      continue;
    }
    if (c.step == kOne && (c.pos & 0xffffffffu) == 0) {
      const std::int64_t run = std::min<std::int64_t>(static_cast<std::int64_t>(length - index), frames - done);
      if (stereo) {
        MixCopy<2>(data, out + 2 * done, run, c);
      } else {
        MixCopy<1>(data, out + 2 * done, run, c);
      }
      done += static_cast<int>(run);
      continue;
    }
    // Frames far enough from both ends to read the doubled copy.
    if (!faster && doubled != nullptr && index >= kMargin && index + kMargin < length) {
      const std::uint64_t room = ((length - kMargin) << 32) - c.pos;
      const std::int64_t run =
          std::min<std::int64_t>(static_cast<std::int64_t>((room + c.step - 1) / c.step), frames - done);
      if (stereo) {
        MixRun<2, resampler::kShortTaps>(short_rows, doubled, out + 2 * done, run, c);
      } else {
        MixRun<1, resampler::kShortTaps>(short_rows, doubled, out + 2 * done, run, c);
      }
      done += static_cast<int>(run);
      continue;
    }
    // Frames whose filter reads only frames of the sound, from kHalf - 1 before to kHalf after.
    if (!faster && index + 1 >= kHalf && index + kHalf < length) {
      // A sound with a doubled copy reads it again from kMargin frames before its end on.
      const std::uint64_t end =
          doubled != nullptr && index < kMargin ? std::min<std::uint64_t>(kMargin, length - kHalf) : length - kHalf;
      const std::uint64_t room = (end << 32) - c.pos;
      const std::int64_t run =
          std::min<std::int64_t>(static_cast<std::int64_t>((room + c.step - 1) / c.step), frames - done);
      if (stereo) {
        MixRun<2, kTaps>(rows, data, out + 2 * done, run, c);
      } else {
        MixRun<1, kTaps>(rows, data, out + 2 * done, run, c);
      }
      done += static_cast<int>(run);
      continue;
    }
    float sl, sr;
    SampleAnywhere(s, v.looping, rows, c.pos, faster ? stretch : 1.0, sl, sr);
    Add(out + 2 * done, c, sl, sr);
    ++done;
  }
  // A sound that reached its end on the period's last frame ends now, as Advance would end it.
  if (v.playing) MoveTo(v, c.pos);
  v.cur_l = v.gain_l;
  v.cur_r = v.gain_r;
  v.last_l = v.playing ? c.l : 0.0f;
  v.last_r = v.playing ? c.r : 0.0f;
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
    if (Held(v)) continue;  // its gains stay where they were: it comes back in from them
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
    if (Held(v)) continue;
    v.cur_l = v.gain_l;
    v.cur_r = v.gain_r;
    if (!v.playing || !v.sound) continue;
    MoveTo(v, v.pos + static_cast<unsigned __int128>(v.step) * static_cast<std::uint64_t>(frames));
  }
  tail_l_ = tail_r_ = 0;
  master_ = master_target_;
}

void Mixer::RenderElsewhere(ChangeSink sink) {
  using Kind = MixerChange::Kind;
  // The other mixer starts from this one's state as it stands (the voices
  // the program made before its output opened), positions aside.
  std::vector<MixerChange> state;
  std::vector<std::shared_ptr<const SoundData>> sounds;
  {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    state.push_back({.kind = Kind::kDeviceRate, .value = device_rate_});
    sounds.reserve(voices_.size());  // never moves: the changes point into it
    for (std::size_t i = 0; i < voices_.size(); ++i) {
      const Voice& v = voices_[i];
      const int voice = static_cast<int>(i);
      state.push_back({.kind = Kind::kAddVoice, .voice = voice, .value = v.own ? 1 : 0});
      if (!v.sound) continue;
      sounds.push_back(v.sound);
      state.push_back({.kind = Kind::kLoad, .voice = voice, .value = v.background ? 1 : 0, .sound = &sounds.back()});
      state.push_back({.kind = Kind::kPan, .voice = voice, .value = v.pan});
      state.push_back({.kind = Kind::kVolume, .voice = voice, .value = v.volume});
      state.push_back({.kind = Kind::kFrequency, .voice = voice, .value = v.frequency});
      if (v.playing) state.push_back({.kind = Kind::kPlay, .voice = voice, .value = v.looping ? 1 : 0});
    }
    state.push_back({.kind = Kind::kLevels, .background_level = level_background_, .all_level = level_all_});
    state.push_back({.kind = Kind::kMute, .value = master_target_ == 0.0f ? 1 : 0});
    state.push_back({.kind = Kind::kPause, .value = paused_ ? 1 : 0});
  }
  for (const MixerChange& change : state) Tell(change);
}

void Mixer::EndedElsewhere(int voice, bool again) {
  EndListener listener = nullptr;
  void* context = nullptr;
  {
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    if (!v.playing || v.looping) return;
    v.pos = 0;
    v.playing = again;
    if (!v.own) ++program_ends_;
    listener = end_listener_;
    context = end_context_;
  }
  if (listener != nullptr) listener(context);
}

std::int64_t Mixer::FramesLeft(const Voice& v) {
  if (!v.playing || v.looping || !v.sound || v.step == 0) return -1;
  const std::uint64_t length = static_cast<std::uint64_t>(v.sound->frames) << 32;
  const std::uint64_t left = length > v.pos ? length - v.pos : 0;
  return static_cast<std::int64_t>((left + v.step - 1) / v.step);
}

std::int64_t Mixer::FramesUntilNextEnd() const {
  std::lock_guard lock(mutex_);
  std::int64_t best = -1;
  for (const Voice& v : voices_) {
    if (v.own || Held(v)) continue;
    const std::int64_t frames = FramesLeft(v);
    if (frames >= 0 && (best < 0 || frames < best)) best = frames;
  }
  return best;
}

std::uint64_t Mixer::ProgramSoundEnds() const {
  std::lock_guard lock(mutex_);
  return program_ends_;
}

std::int64_t Mixer::FramesUntilEnd(int voice) const {
  std::lock_guard lock(mutex_);
  return FramesLeft(voices_[voice]);
}

void ApplyChange(Mixer& mixer, const MixerChange& change) {
  using Kind = MixerChange::Kind;
  switch (change.kind) {
    case Kind::kAddVoice: mixer.AddVoice(change.value != 0); break;
    case Kind::kLoad: mixer.Load(change.voice, *change.sound, change.value != 0); break;
    case Kind::kPlay: mixer.Play(change.voice, change.value != 0); break;
    case Kind::kStop: mixer.Stop(change.voice); break;
    case Kind::kPan: mixer.SetPan(change.voice, change.value); break;
    case Kind::kVolume: mixer.SetVolume(change.voice, change.value); break;
    case Kind::kFrequency: mixer.SetFrequency(change.voice, change.value); break;
    case Kind::kMute: mixer.SetMuted(change.value != 0); break;
    case Kind::kLevels: mixer.SetLevels(change.background_level, change.all_level); break;
    case Kind::kPause: mixer.SetPaused(change.value != 0); break;
    case Kind::kDeviceRate: mixer.SetDeviceRate(change.value); break;
  }
}

}  // namespace ringcall
