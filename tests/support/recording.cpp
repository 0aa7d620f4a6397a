/*
 * Reduces stereo recordings to figures a test can compare: which side is loud and when, how loud a
 * channel gets, and how much of the sound is a single tone. LoudStretches merges the marks from
 * SideMarks into stretches, and LoudestDb measures inside one of them. ExpectLevelsOfLinux applies
 * both to two recordings and compares the results. The last two functions prepare command lines
 * and environments for RunChild.
 */
#include "tests/support/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace ringcall::testing {

std::vector<Stretch> LoudStretches(const std::vector<float>& stereo) {
  // Must equal the window of SideMarks, since an index into the marks is turned into a frame by
  // this factor.
  constexpr std::size_t kWindow = kRecordingRate / 100;
  const std::string marks = SideMarks(stereo, 0.02);
  std::vector<Stretch> out;
  for (std::size_t i = 0; i < marks.size();) {
    std::size_t j = i;
    while (j < marks.size() && marks[j] == marks[i]) ++j;
    const char m = marks[i];
    // Quiet, mixed and shorter runs are skipped without closing the stretch before them.
    // "LLLLL..LLLLL" therefore becomes one L stretch from frame 0 to 12 * 480 = 5760.
    if ((m == 'L' || m == 'C' || m == 'R') && j - i >= 5) {
      if (!out.empty() && out.back().side == m) {
        out.back().end_frame = j * kWindow;
      } else {
        out.push_back({m, i * kWindow, j * kWindow});
      }
    }
    i = j;
  }
  return out;
}

std::string Sides(const std::vector<Stretch>& stretches) {
  std::string sides;
  for (const Stretch& s : stretches) sides += s.side;
  return sides;
}

double LoudestDb(const std::vector<float>& stereo, const Stretch& stretch, int channel) {
  constexpr std::size_t kWindow = kRecordingRate / 100;
  const std::size_t end = std::min(stretch.end_frame, stereo.size() / 2);
  // Too short for one window, or beyond the recording. The value equals the floor of the formula
  // below, where 1e-20 gives -200 dB.
  if (end < stretch.first_frame + kWindow) return -200;
  double sum = 0, best = 0;
  // A running sum gives the energy of the window ending at each frame: the new sample's square is
  // added and the one that just left is subtracted. `best` is updated only once a full window has
  // been gathered.
  for (std::size_t f = stretch.first_frame; f < end; ++f) {
    const double x = stereo[2 * f + static_cast<std::size_t>(channel)];
    sum += x * x;
    if (f >= stretch.first_frame + kWindow) {
      const double y = stereo[2 * (f - kWindow) + static_cast<std::size_t>(channel)];
      sum -= y * y;
    }
    if (f + 1 >= stretch.first_frame + kWindow) best = std::max(best, sum);
  }
  // The level is the mean square, so a full-scale sine reads about -3 dB.
  return 10 * std::log10(std::max(best / kWindow, 1e-20));
}

double LargestToneShare(const std::vector<float>& stereo, double hz) {
  constexpr std::size_t kWindow = kRecordingRate / 10;
  const double w = 2 * std::numbers::pi * hz / kRecordingRate;
  const double coeff = 2 * std::cos(w);
  double best = 0;
  for (std::size_t begin = 0; begin + 2 * kWindow <= stereo.size(); begin += 2 * kWindow) {
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = 0; i < kWindow; ++i) {
      const double x = stereo[begin + 2 * i] + stereo[begin + 2 * i + 1];
      energy += x * x;
      const double s0 = x + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // In near silence the share would be a ratio of two tiny numbers, so such windows do not
    // count.
    if (energy < 1e-3) continue;
    // Goertzel: the power at `hz`, scaled so that a pure tone gives its whole energy.
    const double power = (s1 * s1 + s2 * s2 - coeff * s1 * s2) * 2 / kWindow;
    // A sine of amplitude A at `hz` has energy A * A * N / 2 over N samples, and the scaled power
    // comes to about the same, hence a share near 1.
    best = std::max(best, power / energy);
  }
  return best;
}

void ExpectLevelsOfLinux(const std::vector<float>& linux_played, const std::vector<float>& played) {
  const std::vector<Stretch> linux_sides = LoudStretches(linux_played);
  const std::vector<Stretch> sides = LoudStretches(played);
  // ASSERT_EQ leaves the function on a mismatch, so the indexes 0 to 2 used below exist in both
  // lists.
  ASSERT_EQ(Sides(linux_sides), "LCR");
  ASSERT_EQ(Sides(sides), "LCR");
  for (std::size_t i : {0u, 2u}) {
    SCOPED_TRACE(std::string("stretch ") + linux_sides[i].side);
    // The difference between the channels does not depend on how loud the sound itself is, so it
    // shows the pan alone.
    const double linux_balance =
        LoudestDb(linux_played, linux_sides[i], 0) - LoudestDb(linux_played, linux_sides[i], 1);
    const double balance = LoudestDb(played, sides[i], 0) - LoudestDb(played, sides[i], 1);
    EXPECT_GT(std::abs(linux_balance), 10.0) << "the side is not heard on its side";
    EXPECT_NEAR(balance, linux_balance, 0.1);
  }
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel == 0 ? "centre, left channel" : "centre, right channel");
    EXPECT_NEAR(LoudestDb(played, sides[1], channel), LoudestDb(linux_played, linux_sides[1], channel), 0.1);
  }
}

ChildResult SimulateKorlu(const std::string& simulate, const std::string& pack, const std::string& folder,
                          const std::string& keys, int max_ms) {
  // The temporary stream is closed at the end of this statement, so the keys are on disk before
  // the child starts.
  std::ofstream(folder + "/keys.txt") << keys;
  // In the command below "simulate" becomes $0, and the folder, simulator, pack and time limit
  // become $1 to $4. Passed this way, paths with spaces need no quoting. Relative paths to the
  // simulator or pack would be looked up from `folder`, because of the cd.
  ChildRun run;
  // clang-format off
  run.argv = {"sh", "-c", "cd \"$1\" && exec \"$2\" korlu --keys keys.txt --folder \"$3\" --max-ms \"$4\"",
              "simulate", folder, simulate, pack, std::to_string(max_ms)};
  // clang-format on
  run.output_folder = folder;
  return RunChild(run);
}

ChildResult PlayRecordedOnLinux(const std::string& xvfb_run, const std::string& program, const std::string& folder,
                                const std::string& recording) {
  ChildRun run;
  run.argv = {xvfb_run, "-a", "-s", "-screen 0 1024x768x24", program};
  run.set_env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording};
  // An inherited video driver setting could keep SDL off the virtual display.
  run.unset_env = {"SDL_VIDEODRIVER"};
  run.output_folder = folder;
  return RunChild(run);
}

}  // namespace ringcall::testing
