/*
 * Carries out the scripts' sound operations on the host's mixer. A channel takes a mixer voice
 * when it is constructed, and later operations reach the mixer through that voice. An operation
 * first checks that the channel is loaded and, for pan, volume and frequency, that the program
 * granted the control and the value is in range; then it changes the mixer, and last it sends a
 * trace event. A failed check throws ProgramFailure before the mixer is touched, so it leaves
 * neither a change nor a trace.
 */
#include "runtime/sound_device.h"

#include <algorithm>

#include "runtime/audio/mixer.h"
#include "runtime/audio/sound_loader.h"
#include "runtime/failure.h"
#include "runtime/host.h"
#include "runtime/platform/platform.h"

namespace ringcall {

namespace {
// Frequencies the device accepts, besides 0 for the file's own rate.
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 200000;
}  // namespace

SoundChannel::SoundChannel(SoundDevice& device, std::string name) : name_(std::move(name)), voice_(device.AddVoice()) {}

SoundDevice::SoundDevice(Host& host) : host_(host) {}

int SoundDevice::AddVoice() { return host_.mixer().AddVoice(); }

std::string SoundDevice::PathOf(std::string_view name) const {
  return host_.ProgramFolder() + platform::kPathSeparator + std::string(name);
}

// The event only views the channel's name and the caller's text, so whoever keeps it beyond those
// strings' lifetime must copy them.
void SoundDevice::Emit(TraceEvent::Kind kind, const SoundChannel& channel, int value, std::string_view text) {
  TraceEvent event;
  event.time = host_.Now();
  event.kind = kind;
  event.channel = channel.name_;
  event.text = text;
  event.value = value;
  host_.Trace(event);
}

void SoundDevice::RequireLoaded(const SoundChannel& channel, const char* operation) const {
  if (!channel.loaded_)
    throw ProgramFailure(std::string(operation) + " on channel " + channel.name_ + ", which holds no sound");
}

// The flags start at 0, which refuses all three controls until SetBufferFlags is called. With
// flags of 0x40 pan passes, but volume fails because 0x40 & 0x80 is 0.
void SoundDevice::RequireControl(const SoundChannel& channel, int flag, const char* control) const {
  if ((flags_ & flag) == 0) {
    throw ProgramFailure("cannot set the " + std::string(control) + " of channel " + channel.name_ +
                         ": the program's sounds have no " + control + " control");
  }
}

std::shared_ptr<const SoundData> SoundDevice::Read(std::string_view name) const {
  // "bell.wav" may be bell.ogg: a failure names the file that failed.
  const std::string path = FindSoundFile(PathOf(name));
  try {
    return LoadSoundFile(path);
  } catch (const SoundFileError& e) {
    throw ProgramFailure("cannot load sound file " + path + ": " + e.what());
  }
}

// An exact, case-sensitive match on the name the script passed, not on the file FindSoundFile
// settled on.
bool SoundDevice::IsBackground(std::string_view name) const {
  return std::find(background_.begin(), background_.end(), name) != background_.end();
}

void SoundDevice::Load(SoundChannel& channel, std::string_view name) {
  // Read runs before the mixer is called, so a file that fails to load leaves the channel's old
  // sound and its loaded_ flag as they were.
  host_.mixer().Load(channel.voice_, Read(name), IsBackground(name));
  channel.loaded_ = true;
  Emit(TraceEvent::Kind::kLoad, channel, 0, name);
}

void SoundDevice::PlayOnce(SoundChannel& channel) {
  RequireLoaded(channel, "play");
  host_.mixer().Play(channel.voice_, false);
  Emit(TraceEvent::Kind::kPlayOnce, channel);
}

void SoundDevice::PlayLoop(SoundChannel& channel) {
  RequireLoaded(channel, "play");
  host_.mixer().Play(channel.voice_, true);
  Emit(TraceEvent::Kind::kPlayLoop, channel);
}

void SoundDevice::Stop(SoundChannel& channel) {
  RequireLoaded(channel, "stop");
  host_.mixer().Stop(channel.voice_);
  Emit(TraceEvent::Kind::kStop, channel);
}

// An empty channel throws here rather than answering false, so a script must load before it polls.
// Polling leaves no trace event.
bool SoundDevice::IsPlaying(const SoundChannel& channel) const {
  RequireLoaded(channel, "status");
  return host_.mixer().IsPlayingOnce(channel.voice_);
}

void SoundDevice::SetPan(SoundChannel& channel, int pan) {
  RequireLoaded(channel, "set pan");
  RequireControl(channel, buffer_flags::kCtrlPan, "pan");
  if (pan < -10000 || pan > 10000)
    throw ProgramFailure("pan " + std::to_string(pan) + " out of range on channel " + channel.name_);
  host_.mixer().SetPan(channel.voice_, pan);
  Emit(TraceEvent::Kind::kPan, channel, pan);
}

void SoundDevice::SetVolume(SoundChannel& channel, int volume) {
  RequireLoaded(channel, "set volume");
  RequireControl(channel, buffer_flags::kCtrlVolume, "volume");
  if (volume < -10000 || volume > 0)
    throw ProgramFailure("volume " + std::to_string(volume) + " out of range on channel " + channel.name_);
  host_.mixer().SetVolume(channel.voice_, volume);
  Emit(TraceEvent::Kind::kVolume, channel, volume);
}

void SoundDevice::SetFrequency(SoundChannel& channel, int hz) {
  RequireLoaded(channel, "set frequency");
  RequireControl(channel, buffer_flags::kCtrlFrequency, "frequency");
  // 0 has to bypass the range test, as it lies below the minimum: 0, 100 and 200000 pass, 99 is
  // refused.
  if (hz != 0 && (hz < kMinFrequency || hz > kMaxFrequency)) {
    throw ProgramFailure("frequency " + std::to_string(hz) + " Hz out of range on channel " + channel.name_);
  }
  host_.mixer().SetFrequency(channel.voice_, hz);
  Emit(TraceEvent::Kind::kFrequency, channel, hz);
}

}  // namespace ringcall
