// The mixer of the browser's audio thread: the same Mixer as on every other
// platform, built a second time as a small standalone WebAssembly module,
// which mixer_processor.js runs inside an AudioWorkletProcessor. The module
// has no emscripten JavaScript glue (the worklet's scope has none of what the
// glue needs); the processor calls these functions directly. Everything it
// allocates while sound plays is allocated once: the output of one quantum,
// the list of ended voices, and each sound as it arrives.
#include <emscripten/emscripten.h>

#include <memory>
#include <vector>

#include "runtime/audio/mixer.h"

namespace {

using ringcall::Mixer;
using ringcall::MixerChange;
using ringcall::SoundData;

std::unique_ptr<Mixer> g_mixer;
std::vector<std::shared_ptr<SoundData>> g_sounds;  // by id, as the page numbered them
std::vector<float> g_out;                          // the last rendered quantum, interleaved
std::vector<int> g_ended;                          // voices whose sound, played once, ended in it
std::vector<char> g_playing_once;                  // per voice, before the quantum

}  // namespace

extern "C" {

// Opens the mixer at the output's `rate`; `max_frames` is the longest quantum.
EMSCRIPTEN_KEEPALIVE void ringcall_mixer_open(int rate, int max_frames) {
  g_mixer = std::make_unique<Mixer>(rate);
  g_out.assign(2 * static_cast<std::size_t>(max_frames), 0.0f);
}

// Makes room for sound `id`: `frames` frames of `channels` at `rate`, and its
// copy at twice the rate (`doubled_frames`, 0 for none). Returns where its
// samples go; ringcall_mixer_doubled gives where the copy goes.
EMSCRIPTEN_KEEPALIVE float* ringcall_mixer_sound(int id, int channels, int rate, int frames, int doubled_frames) {
  if (id < 0) return nullptr;
  if (static_cast<std::size_t>(id) >= g_sounds.size()) g_sounds.resize(static_cast<std::size_t>(id) + 1);
  auto sound = std::make_shared<SoundData>();
  sound->channels = channels;
  sound->rate = rate;
  sound->frames = frames;
  sound->samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  sound->doubled.resize(static_cast<std::size_t>(doubled_frames) * static_cast<std::size_t>(channels));
  g_sounds[static_cast<std::size_t>(id)] = sound;
  return sound->samples.data();
}

EMSCRIPTEN_KEEPALIVE float* ringcall_mixer_doubled(int id) {
  return g_sounds[static_cast<std::size_t>(id)]->doubled.data();
}

// One change, as MixerChange holds it: `kind` its Kind, `sound` the id of a
// loaded sound.
EMSCRIPTEN_KEEPALIVE void ringcall_mixer_change(int kind, int voice, int value, int sound, float background_level,
                                                float all_level) {
  MixerChange change{.kind = static_cast<MixerChange::Kind>(kind),
                     .voice = voice,
                     .value = value,
                     .background_level = background_level,
                     .all_level = all_level};
  std::shared_ptr<const SoundData> held;
  if (change.kind == MixerChange::Kind::kLoad) {
    held = sound >= 0 && static_cast<std::size_t>(sound) < g_sounds.size() ? g_sounds[sound] : nullptr;
    change.sound = &held;
  }
  ApplyChange(*g_mixer, change);
  if (change.kind == MixerChange::Kind::kAddVoice) {
    g_playing_once.push_back(0);
    g_ended.reserve(g_playing_once.size());
  }
}

// Renders `frames` frames into the output (ringcall_mixer_output) and notes
// which voices' sounds, played once, reached their end.
EMSCRIPTEN_KEEPALIVE int ringcall_mixer_render(int frames) {
  for (std::size_t v = 0; v < g_playing_once.size(); ++v) {
    g_playing_once[v] = g_mixer->IsPlayingOnce(static_cast<int>(v)) ? 1 : 0;
  }
  g_mixer->Render(g_out.data(), frames);
  g_ended.clear();
  for (std::size_t v = 0; v < g_playing_once.size(); ++v) {
    if (g_playing_once[v] != 0 && !g_mixer->IsPlayingOnce(static_cast<int>(v))) g_ended.push_back(static_cast<int>(v));
  }
  return static_cast<int>(g_ended.size());
}

EMSCRIPTEN_KEEPALIVE const float* ringcall_mixer_output() { return g_out.data(); }
EMSCRIPTEN_KEEPALIVE const int* ringcall_mixer_ended() { return g_ended.data(); }

}  // extern "C"
