/*
 * Builds short sine sounds and a fixed timeline of mixer changes, and plays that timeline through
 * a directly driven Mixer to get the reference samples. Time moves in quanta of 128 frames: the
 * changes that fall within a quantum are made first, then the quantum is rendered. The table names
 * sounds by index, and MakeChange turns the index into the pointer a change carries.
 * RenderDirectly can also report which voices ran out in which quantum.
 */
#include "tests/support/mixer_changes.h"

#include <cmath>
#include <numbers>

#include "runtime/audio/resampler.h"

namespace ringcall::testing {

namespace {

using Kind = MixerChange::Kind;

// Channel c sounds at (c + 1) times `hz`, so the channels of a stereo tone can be told apart: 1000
// Hz gives 1000 on the left and 2000 on the right. Samples are interleaved.
std::shared_ptr<const SoundData> Tone(int rate, int channels, double seconds, double hz) {
  auto s = std::make_shared<SoundData>();
  s->rate = rate;
  s->channels = channels;
  s->frames = static_cast<std::int64_t>(std::lround(seconds * rate));
  for (std::int64_t i = 0; i < s->frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double t = static_cast<double>(i) / rate;
      s->samples.push_back(static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * hz * (c + 1) * t)));
    }
  }
  resampler::AddDoubled(*s);
  return s;
}

}  // namespace

ChangeTable MakeChangeTable() {
  ChangeTable t;
  t.sounds = {Tone(22050, 1, 0.12, 440), Tone(48000, 2, 0.05, 1000), Tone(44100, 1, 0.08, 660)};
  t.voices_before = 3;  // the program's channels are made before its sound output opens
  // Calls must come in ascending frame order, because RenderDirectly walks the list once with a
  // single index. Changes at the same frame are made in the order written, so a load has to stand
  // before its pan and play.
  auto at = [&t](std::int64_t frame, MixerChange change, int sound = -1) {
    t.changes.push_back({frame, change, sound});
  };
  // Voices 0 to 2 exist beforehand, so the added one has index 3.
  at(0, {.kind = Kind::kAddVoice, .voice = 3, .value = 1});  // the runtime's own voice
  at(0, {.kind = Kind::kLoad, .voice = 0}, 0);
  at(0, {.kind = Kind::kPan, .voice = 0, .value = -3000});
  at(0, {.kind = Kind::kPlay, .voice = 0, .value = 0});
  at(300, {.kind = Kind::kLoad, .voice = 1, .value = 1}, 1);  // a background sound
  at(300, {.kind = Kind::kVolume, .voice = 1, .value = -600});
  at(300, {.kind = Kind::kPlay, .voice = 1, .value = 1});
  at(1000, {.kind = Kind::kFrequency, .voice = 0, .value = 30000});
  at(3000, {.kind = Kind::kStop, .voice = 1});
  at(5000, {.kind = Kind::kPlay, .voice = 1, .value = 1});  // resumes where it stopped
  at(6000, {.kind = Kind::kMute, .value = 1});
  at(7000, {.kind = Kind::kMute, .value = 0});
  at(8000, {.kind = Kind::kLevels, .background_level = 0.5f, .all_level = 0.7f});
  at(8500, {.kind = Kind::kLoad, .voice = 2}, 2);
  at(8500, {.kind = Kind::kPan, .voice = 2, .value = 2500});
  at(8500, {.kind = Kind::kPlay, .voice = 2, .value = 0});
  at(9000, {.kind = Kind::kLoad, .voice = 3}, 2);
  at(9000, {.kind = Kind::kPause, .value = 1});  // the program's voices hold, the runtime's plays
  at(9000, {.kind = Kind::kPlay, .voice = 3, .value = 0});
  at(12000, {.kind = Kind::kPause, .value = 0});
  at(13000, {.kind = Kind::kLoad, .voice = 0}, 0);  // loaded again: from its start, settings reset
  at(13000, {.kind = Kind::kPlay, .voice = 0, .value = 0});
  at(15000, {.kind = Kind::kPlay, .voice = 0, .value = 0});  // playing: goes on
  at(16000, {.kind = Kind::kFrequency, .voice = 0, .value = 0});
  at(16000, {.kind = Kind::kPlay, .voice = 1, .value = 0});  // the loop plays out once
  at(21000, {.kind = Kind::kPlay, .voice = 2, .value = 0});  // ended: starts again
  at(21000, {.kind = Kind::kLevels, .background_level = 1.0f, .all_level = 1.0f});
  // This is 26112 frames. The 0.08 s sound started again at 21000 lasts about 3840 frames, so it
  // ends before the rendering does.
  t.frames = 204 * kQuantum;
  return t;
}

void MakeChange(Mixer& mixer, const ChangeTable& table, const TimedChange& c) {
  MixerChange change = c.change;
  // `change` is a copy, so the table stays untouched and can be played again. Its `sound` points
  // at this local shared_ptr and is valid only until the function returns.
  const std::shared_ptr<const SoundData> sound = c.sound_index >= 0 ? table.sounds[c.sound_index] : nullptr;
  change.sound = &sound;
  ApplyChange(mixer, change);
}

int VoicesOf(const ChangeTable& table) {
  int voices = table.voices_before;
  for (const TimedChange& c : table.changes) voices += c.change.kind == Kind::kAddVoice ? 1 : 0;
  return voices;
}

std::vector<float> RenderDirectly(const ChangeTable& table, std::vector<std::vector<int>>* ends) {
  Mixer mixer(kChangeTableRate);
  for (int v = 0; v < table.voices_before; ++v) mixer.AddVoice();
  std::vector<float> out(2 * static_cast<std::size_t>(table.frames));
  std::size_t next = 0;
  for (std::int64_t frame = 0; frame < table.frames; frame += kQuantum) {
    // A change at frame 300 is made before the quantum of frames 256 to 383, so it takes effect up
    // to 127 frames early. Another mixer must round the same way to match.
    while (next < table.changes.size() && table.changes[next].frame < frame + kQuantum) {
      MakeChange(mixer, table, table.changes[next++]);
    }
    // Noted after the changes and before rendering, so a voice that a change stopped or reloaded
    // is not reported as having ended by itself.
    std::vector<int> playing;
    for (int v = 0; v < VoicesOf(table); ++v) {
      if (mixer.IsPlayingOnce(v)) playing.push_back(v);
    }
    // Each pass writes a full quantum, so `table.frames` must be a multiple of kQuantum to stay
    // inside `out`.
    mixer.Render(out.data() + 2 * frame, kQuantum);
    if (ends != nullptr) {
      // An entry is added even when nothing ended, so the index into `ends` is the frame divided
      // by 128.
      std::vector<int>& ended = ends->emplace_back();
      for (const int v : playing) {
        if (!mixer.IsPlayingOnce(v)) ended.push_back(v);
      }
    }
  }
  return out;
}

}  // namespace ringcall::testing
