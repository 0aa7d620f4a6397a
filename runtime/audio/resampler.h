#pragma once
// The band-limited interpolation filter the mixer reads its sounds through: a
// Kaiser-windowed sinc, tabulated for many positions between two source frames.
//
// A sound played at the device rate or slower reads kTaps frames around its
// position, weighted by the row of taps for the position's fraction (rounded
// to one of kPhases steps). A sound played faster than the device rate must
// lose what the device cannot carry: its filter is the same sinc stretched in
// time by the rate ratio, so that the cutoff falls with the ratio, and it reads
// that many times more frames.
#include <cstddef>
#include <cstdint>

#include "runtime/audio/sound_data.h"

namespace ringcall::resampler {

inline constexpr int kTaps = 16;         // frames read per output frame at most at the device rate
inline constexpr int kHalf = kTaps / 2;  // frames read on each side of the position
inline constexpr int kPhaseBits = 10;
inline constexpr int kPhases = 1 << kPhaseBits;  // tabulated positions between two frames
inline constexpr double kMaxStretch = 16;        // faster sounds are filtered as if this much faster

// The row of taps for a 32.32 position: tap k weighs source frame
// (pos >> 32) - kHalf + 1 + k.
const float* Taps(std::uint64_t pos);

// The same from the table itself, for loops that look it up once: the
// position's fraction rounded to the nearest of kPhases + 1 rows.
const float* Rows();
inline const float* Taps(const float* rows, std::uint64_t pos) {
  constexpr int kShift = 32 - kPhaseBits;
  const auto phase = static_cast<std::uint32_t>(((pos & 0xffffffffu) + (std::uint64_t{1} << (kShift - 1))) >> kShift);
  return rows + static_cast<std::size_t>(phase) * kTaps;
}

// The weight of a source frame `t` frames after the position (t < 0: before it)
// for a sound played `stretch` (> 1) times faster than the device rate;
// zero from kHalf * stretch frames away on.
float StretchedTap(double t, double stretch);
// The weights of the 2 * reach frames from `reach` - 1 before the position to
// `reach` after it, for a position `fraction` of the way from one frame to the
// next: StretchedTap for each, at once.
void StretchedTaps(double fraction, double stretch, int reach, float* weights);

// A sound loaded from a file is also kept at twice its rate (SoundData::doubled):
// every even frame is a frame of the sound, every odd one the sound halfway
// between two frames, through a long half-band filter made once at load time.
// Played at the device rate or slower, the mixer then reads that copy through a
// short filter, kShortTaps frames around the position: the copy holds nothing
// above half the source rate, so a short filter leaves its images far down.
inline constexpr int kShortTaps = 8;
inline constexpr int kShortHalf = kShortTaps / 2;
inline constexpr int kDoublingReach = 16;  // frames read on each side to make a frame halfway between two
// Frames this close to either end of a sound are read through the long filter
// instead: their doubled neighbours depend on what lies beyond the end, which
// is silence for a sound played once and the other end for a loop.
inline constexpr int kDoubledMargin = kDoublingReach + kShortHalf;

// Fills `sound.doubled` (twice the memory of `sound.samples`).
void AddDoubled(SoundData& sound);

// The row of kShortTaps taps for a 32.32 position in source frames: tap k
// weighs frame 2 * pos - kShortHalf + 1 + k of the doubled copy (rounded down).
const float* ShortRows();
inline const float* ShortTaps(const float* rows, std::uint64_t pos) {
  constexpr int kShift = 32 - kPhaseBits;
  const std::uint64_t fraction = (pos << 1) & 0xffffffffu;
  const auto phase = static_cast<std::uint32_t>((fraction + (std::uint64_t{1} << (kShift - 1))) >> kShift);
  return rows + static_cast<std::size_t>(phase) * kShortTaps;
}

// Builds the tables (about 100 kB), so that the first caller on the audio
// thread does not; every function above builds them too if needed.
void Prepare();

}  // namespace ringcall::resampler
