#pragma once
// How far a decoded sound is from the sound it was encoded from, heard as a
// spectrum: the log-spectral distance in third-octave bands.
#include <vector>

namespace ringcall::soundpack {

struct SpectralDistance {
  double rms_db = 0;    // the distance: the root mean square of the band level differences
  double worst_db = 0;  // the largest band level difference of any frame
  int cells = 0;        // frame-and-band cells that took part (above the floor)
};

// Both sounds mono at `rate`, `decoded` as long as `reference`. Each is cut
// into frames of 1024 samples (Hann, hop 512: 46 ms at 22,050 Hz) and each
// frame's power summed into third-octave bands from 50 Hz up. A band's level
// is floored at 30 dB under the reference frame's loudest band, and at 60 dB
// under the loudest band of the whole reference: quieter than either lies
// under what the sound itself masks at that moment (a band masks its
// neighbours to some 10 to 25 dB below itself), or is too faint to hear
// beside the sound's loud parts. Cells where both levels lie on the floor are
// left out. The sounds are read as loops (the last frame runs on into the
// first samples), so that a loop's join is judged too.
SpectralDistance LogSpectralDistance(const std::vector<float>& reference, const std::vector<float>& decoded, int rate);

}  // namespace ringcall::soundpack
