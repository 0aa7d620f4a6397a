#pragma once
// Reading what SDL's disk audio driver recorded (interleaved stereo 32-bit
// floats at 48000 Hz; ReadRecording in tests/support), for the release tests.
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace ringcall::testing {

inline constexpr int kRecordingRate = 48000;

// A loud stretch of the recording: where one side (L, R) or both alike (C) are loud.
struct Stretch {
  char side;
  std::size_t first_frame;
  std::size_t end_frame;
};

// The loud stretches of at least 50 ms in order, each side counted once
// where it repeats without another side between.
std::vector<Stretch> LoudStretches(const std::vector<float>& stereo);
std::string Sides(const std::vector<Stretch>& stretches);

// The loudest 10 ms of one channel (0 left, 1 right) within a stretch, in dB
// full scale, taken over every 10 ms window (so where a recording starts
// does not matter).
double LoudestDb(const std::vector<float>& stereo, const Stretch& stretch, int channel);

// The largest share, over 100 ms windows, of a window's energy that lies at
// `hz` (both channels summed): near 1 for a pure tone alone, small for speech.
double LargestToneShare(const std::vector<float>& stereo, double hz);

// Expects duophon's recording `played` to hold left, centre and right at the
// levels of the Linux build's recording `linux_played`: each side's balance of
// the two channels (the bell and the word of a side share its pan, wherever
// the word starts within the bell), and the centre word's level in each
// channel, within 0.1 dB.
void ExpectLevelsOfLinux(const std::vector<float>& linux_played, const std::vector<float>& played);

// Plays korlu in the simulator `simulate` with the sound pack in `pack`, in
// `folder` (its current folder, where it saves), with the key script `keys`
// and at most `max_ms` of virtual time: what the Linux build does for the
// same keys.
ChildResult SimulateKorlu(const std::string& simulate, const std::string& pack, const std::string& folder,
                          const std::string& keys, int max_ms);

// Plays the Linux `program` (a path) to its end on a virtual display
// (`xvfb_run`), with SDL's disk audio driver recording its sound into
// `recording`, in `folder`.
ChildResult PlayRecordedOnLinux(const std::string& xvfb_run, const std::string& program, const std::string& folder,
                                const std::string& recording);

}  // namespace ringcall::testing
