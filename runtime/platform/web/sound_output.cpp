// The web's own sound output: the program's mixer stays on the page's main
// thread as a mirror that renders nothing, and hands every change to the
// mixer on the browser's audio thread (mixer_processor.js), which plays it.
// The mirror moves on as the audio thread plays, so that the waits know when
// a sound is due to end; a sound played once ends in the mirror only when the
// audio thread says it rendered its last sample. The page's side of it is
// sound_output.js (it opens the output on Start) and platform.js.
#include <emscripten/emscripten.h>

#include <map>
#include <memory>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/audio/sound_loader.h"
#include "runtime/platform/platform.h"

// platform.js
extern "C" {
// The output's rate, or 0 where the page opened none.
int ringcall_sound_output_rate();
void ringcall_sound_output_change(int kind, int voice, int value, int sound, float background_level, float all_level,
                                  unsigned sequence);
void ringcall_sound_output_sound(int id, int channels, int rate, int frames, const float* samples, int sample_count,
                                 const float* doubled, int doubled_count);
double ringcall_sound_output_frames_played();
void ringcall_sound_output_silence();
void ringcall_sound_output_close();
}

namespace ringcall::platform {

namespace {

class WorkletOutput final : public OwnSoundOutput {
 public:
  explicit WorkletOutput(Mixer& mixer) : mixer_(mixer) {}
  ~WorkletOutput() override;

  void Open(int rate);
  void Preload(const std::string& path) override;
  std::int64_t FramesPlayed() override { return static_cast<std::int64_t>(ringcall_sound_output_frames_played()); }
  void Silence() override { ringcall_sound_output_silence(); }

  // The audio thread rendered the last sample of `voice`'s sound, played once,
  // when `sequence` was the number of the voice's last change there.
  void Ended(int voice, unsigned sequence);

 private:
  void Changed(const MixerChange& change);
  // The number the audio thread knows `sound` by; it is sent there the first time.
  int IdOf(const std::shared_ptr<const SoundData>& sound);
  int Send(const SoundData& sound);

  Mixer& mixer_;
  std::map<const SoundData*, int> ids_;
  // Every sound sent, so that no other sound is ever made at its address.
  std::vector<std::shared_ptr<const SoundData>> sent_;
  int next_id_ = 0;
  // Per voice: the number of its last Load, Play or Stop, and of its last Load.
  std::vector<unsigned> last_;
  std::vector<unsigned> last_load_;
  unsigned next_sequence_ = 0;
};

WorkletOutput* g_output = nullptr;

WorkletOutput::~WorkletOutput() {
  g_output = nullptr;
  ringcall_sound_output_close();
}

void WorkletOutput::Open(int rate) {
  g_output = this;
  mixer_.RenderElsewhere([this](const MixerChange& change) { Changed(change); });
  mixer_.SetDeviceRate(rate);
}

int WorkletOutput::Send(const SoundData& sound) {
  const int id = next_id_++;
  ringcall_sound_output_sound(id, sound.channels, sound.rate, static_cast<int>(sound.frames), sound.samples.data(),
                              static_cast<int>(sound.samples.size()), sound.doubled.data(),
                              static_cast<int>(sound.doubled.size()));
  return id;
}

int WorkletOutput::IdOf(const std::shared_ptr<const SoundData>& sound) {
  if (!sound) return -1;
  if (const auto known = ids_.find(sound.get()); known != ids_.end()) return known->second;
  const int id = Send(*sound);
  ids_[sound.get()] = id;
  sent_.push_back(sound);
  return id;
}

void WorkletOutput::Preload(const std::string& path) {
  std::shared_ptr<const SoundData> sound;
  try {
    sound = LoadSoundFile(path);
  } catch (const SoundFileError&) {
    return;  // loading it reports why, as ever
  }
  const int id = Send(*sound);
  // The samples now live on the audio thread; the mirror needs only the length.
  auto length = std::make_shared<SoundData>();
  length->channels = sound->channels;
  length->rate = sound->rate;
  length->frames = sound->frames;
  ids_[length.get()] = id;
  sent_.push_back(length);
  KeepDecoded(path, std::move(length));
}

void WorkletOutput::Changed(const MixerChange& change) {
  using Kind = MixerChange::Kind;
  const int sound = change.kind == Kind::kLoad ? IdOf(*change.sound) : -1;
  if (change.kind == Kind::kAddVoice) {
    last_.push_back(0);
    last_load_.push_back(0);
  }
  unsigned sequence = 0;
  if (change.voice >= 0 && static_cast<std::size_t>(change.voice) < last_.size()) {
    if (change.kind == Kind::kLoad || change.kind == Kind::kPlay || change.kind == Kind::kStop) {
      last_[change.voice] = ++next_sequence_;
      if (change.kind == Kind::kLoad) last_load_[change.voice] = next_sequence_;
    }
    sequence = last_[change.voice];
  }
  ringcall_sound_output_change(static_cast<int>(change.kind), change.voice, change.value, sound,
                               change.background_level, change.all_level, sequence);
}

void WorkletOutput::Ended(int voice, unsigned sequence) {
  if (voice < 0 || static_cast<std::size_t>(voice) >= last_.size()) return;
  if (sequence == last_[voice]) {
    mixer_.EndedElsewhere(voice, false);
  } else if (sequence >= last_load_[voice]) {
    // A Play or Stop reached the audio thread after the end: the sound there
    // started anew from its beginning if the mirror still plays it.
    mixer_.EndedElsewhere(voice, true);
  }
}

}  // namespace

std::unique_ptr<OwnSoundOutput> OpenOwnSoundOutput(Mixer& mixer) {
  const int rate = ringcall_sound_output_rate();
  if (rate <= 0) return nullptr;
  auto output = std::make_unique<WorkletOutput>(mixer);
  output->Open(rate);
  return output;
}

}  // namespace ringcall::platform

// Called by platform.js for each end the audio thread reports.
extern "C" EMSCRIPTEN_KEEPALIVE void ringcall_sound_output_ended(int voice, unsigned sequence) {
  if (ringcall::platform::g_output != nullptr) ringcall::platform::g_output->Ended(voice, sequence);
}
