#pragma once
// One table of changes to a mixer at given frames, with the sounds it plays:
// what a mixer that renders elsewhere must follow exactly. The runtime's tests
// play it through a mirror and a second mixer; the web tests play it through
// the browser's audio-thread mixer and compare with the desktop's.
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/audio/sound_data.h"

namespace ringcall::testing {

inline constexpr int kChangeTableRate = 48000;
inline constexpr int kQuantum = 128;

struct TimedChange {
  std::int64_t frame;  // made before the quantum that holds this frame is rendered
  MixerChange change;  // kLoad: `sound_index` names the sound
  int sound_index = -1;
};

struct ChangeTable {
  std::vector<std::shared_ptr<const SoundData>> sounds;  // each with its doubled copy
  int voices_before = 0;                                 // voices added before the other mixer follows
  std::vector<TimedChange> changes;                      // in frame order
  std::int64_t frames = 0;                               // how long to render
};

// Play, stop and resume, loop, pan, volume, frequency, mute, pause with the
// runtime's own voice playing on, the player's levels, a reload and a sound
// that ends and starts again.
ChangeTable MakeChangeTable();

// How many voices the mixer has once every change of `table` is made.
int VoicesOf(const ChangeTable& table);

// Makes change `c` of `table` to `mixer` directly.
void MakeChange(Mixer& mixer, const ChangeTable& table, const TimedChange& c);

// Renders the whole table with one mixer driven directly, in quanta; `ends`
// (if given) receives, per quantum, the voices whose sound played once ended in it.
std::vector<float> RenderDirectly(const ChangeTable& table, std::vector<std::vector<int>>* ends = nullptr);

}  // namespace ringcall::testing
