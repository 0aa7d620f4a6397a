#pragma once
// The mixer behind the sound device: one voice per channel, each with its own
// pan, volume, frequency, position and state, mixed into float stereo.
//
// The script thread changes voices; the audio thread renders. Both take one
// mutex, which the script side holds only for a few field writes: a change
// takes effect at the next rendered period, and sounds are released outside it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/audio/sound_data.h"

namespace ringcall {

// One change to a mixer, as a mixer that renders elsewhere hands it on.
struct MixerChange {
  enum class Kind { kAddVoice, kLoad, kPlay, kStop, kPan, kVolume, kFrequency, kMute, kLevels, kPause, kDeviceRate };
  Kind kind;
  int voice = -1;
  // kAddVoice: own (1 or 0); kLoad: background; kPlay: loop; kPan, kVolume:
  // hundredths of a decibel; kFrequency, kDeviceRate: Hz; kMute, kPause: on.
  int value = 0;
  float background_level = 1, all_level = 1;                // kLevels
  const std::shared_ptr<const SoundData>* sound = nullptr;  // kLoad
};

class Mixer {
 public:
  explicit Mixer(int device_rate);

  int device_rate() const { return device_rate_; }
  // The rate the device actually opened with; every voice keeps its pitch.
  void SetDeviceRate(int rate);

  // Adds a voice, stopped and empty; returns its index. An `own` voice is the
  // runtime's, not the program's: it plays on while the program is paused, and
  // FramesUntilNextEnd leaves it out, so that the program's waits never see it.
  int AddVoice(bool own = false);

  // Puts `sound` in the voice: stopped, at its start, centred, full volume, own
  // rate. The sound the voice held stops at once. A `background` sound (music,
  // a crowd bed) is played at the background level as well as the overall one.
  void Load(int voice, std::shared_ptr<const SoundData> sound, bool background = false);
  // Starts the sound; a sound already playing goes on, with the new looping choice.
  void Play(int voice, bool loop);
  // Stops the sound where it is; a later Play resumes there.
  void Stop(int voice);
  // True while the sound plays without looping.
  bool IsPlayingOnce(int voice) const;
  // Pan and volume in hundredths of a decibel; frequency in Hz, 0 for the file's own.
  void SetPan(int voice, int pan);
  void SetVolume(int voice, int volume);
  void SetFrequency(int voice, int hz);
  // Silences everything (the window lost the focus) or brings it back.
  void SetMuted(bool muted);
  // The player's two levels, as linear gains: `background` for background
  // sounds, `all` for every sound. They multiply the gains that pan and volume
  // give, so at 1 and 1 the mix is exactly what it would be without them;
  // a change glides in over the next period.
  void SetLevels(float background, float all);
  // Holds every voice of the program where it is (its position, its state), or
  // lets them go on from there; the runtime's own voices play on.
  void SetPaused(bool paused);
  // Called on the rendering thread, outside the lock, after a period in which
  // a sound played once reached its end: a script waiting on it can look again
  // at once instead of polling.
  using EndListener = void (*)(void* context);
  void SetEndListener(EndListener listener, void* context);

  // Mixes the next `frames` stereo frames into `out` (interleaved, left first).
  void Render(float* out, int frames);
  // Moves every voice on by `frames` without producing sound.
  void Advance(std::int64_t frames);
  // Output frames until the first voice of the program that plays once, and is
  // not held by a pause, reaches its end; -1 if none.
  std::int64_t FramesUntilNextEnd() const;
  // Output frames until `voice` reaches its end; -1 unless it plays once.
  std::int64_t FramesUntilEnd(int voice) const;
  // How many times a sound of the program played once has reached its end.
  std::uint64_t ProgramSoundEnds() const;

  // Linear gains of the two sides for a pan and a volume.
  static void Gains(int pan, int volume, float& left, float& right);

  // Where another mixer makes the sound (on the web, one on the browser's
  // audio thread): `sink` hears every change as it is made, in order, so that
  // the other mixer makes the same ones. This mixer then renders nothing; it
  // moves on only through Advance, as the other plays, and keeps a sound
  // played once at its end until EndedElsewhere says that the other has
  // played its last sample.
  using ChangeSink = std::function<void(const MixerChange&)>;
  void RenderElsewhere(ChangeSink sink);
  // The other mixer played the last sample of `voice`'s sound, played once:
  // the sound ends here as Render would have ended it, and the end listener
  // hears of it. With `again`, a Play that reached the other mixer after the
  // end has started the sound anew, and it plays on from its beginning.
  void EndedElsewhere(int voice, bool again);

 private:
  struct Voice {
    std::shared_ptr<const SoundData> sound;
    std::uint64_t pos = 0;   // source frames, 32.32 fixed point
    std::uint64_t step = 0;  // source frames per output frame, 32.32
    bool playing = false;
    bool looping = false;
    bool own = false;         // the runtime's voice: never paused
    bool background = false;  // turned down by the background level too
    int pan = 0;
    int volume = 0;
    int frequency = 0;
    float gain_l = 1, gain_r = 1;  // targets
    float cur_l = 1, cur_r = 1;    // as last rendered, ramped to the targets
    float last_l = 0, last_r = 0;  // last output sample, for the click-free stop
  };

  // Hands a change to the mixer that renders elsewhere, if one does.
  void Tell(const MixerChange& change) const {
    if (sink_) sink_(change);
  }
  void UpdateStep(Voice& v) const;
  // Sets the voice's target gains from its pan, its volume and the levels.
  void Aim(Voice& v) const;
  bool Held(const Voice& v) const { return paused_ && !v.own; }
  static std::int64_t FramesLeft(const Voice& v);
  // Puts the voice at `pos`, which may lie past the sound's end: a looping
  // sound goes round, a sound played once ends and rewinds.
  void MoveTo(Voice& v, unsigned __int128 pos);
  void Silence(Voice& v);  // a playing voice stops: its last sample decays instead of jumping to 0
  void RenderVoice(Voice& v, float* out, int frames);
  // Adds the decaying tails of stopped voices and applies the master gain (muting).
  void ApplyTailsAndMaster(float* out, int frames, float m0, float dm);

  int device_rate_;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  float tail_l_ = 0, tail_r_ = 0;  // decaying remainder of stopped voices
  float master_ = 1, master_target_ = 1;
  float level_background_ = 1, level_all_ = 1;
  bool paused_ = false;
  std::uint64_t program_ends_ = 0;
  EndListener end_listener_ = nullptr;
  void* end_context_ = nullptr;
  ChangeSink sink_;  // set: another mixer renders
};

// Makes `change` to `mixer`: how the mixer that renders elsewhere follows the
// one that hands its changes on.
void ApplyChange(Mixer& mixer, const MixerChange& change);

}  // namespace ringcall
