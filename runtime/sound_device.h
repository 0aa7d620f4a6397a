#pragma once
// The sound device and its named channels: the eight operations every script
// is written with.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/audio/sound_data.h"
#include "runtime/trace.h"

namespace ringcall {

class Host;
class SoundDevice;

// The capabilities a program grants every sound it loads.
namespace buffer_flags {
inline constexpr int kCtrlFrequency = 0x20;
inline constexpr int kCtrlPan = 0x40;
inline constexpr int kCtrlVolume = 0x80;
inline constexpr int kAll = kCtrlFrequency | kCtrlPan | kCtrlVolume;  // 224
}  // namespace buffer_flags

// A named, program-wide slot that holds at most one sound.
class SoundChannel {
 public:
  SoundChannel(SoundDevice& device, std::string name);
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  const std::string& name() const { return name_; }

 private:
  friend class SoundDevice;
  std::string name_;
  int voice_;
  bool loaded_ = false;
};

class SoundDevice {
 public:
  explicit SoundDevice(Host& host);

  // The flags of the one buffer description every load uses.
  void SetBufferFlags(int flags) { flags_ = flags; }
  int buffer_flags() const { return flags_; }

  // Reads ProgramFolder/name anew and puts the sound in the channel, replacing
  // (and so stopping) what it held. A file that cannot be loaded stops the
  // program with a report naming its full path.
  void Load(SoundChannel& channel, std::string_view name);
  void PlayOnce(SoundChannel& channel);
  void PlayLoop(SoundChannel& channel);
  void Stop(SoundChannel& channel);
  // True only while the sound plays once (a looping sound does not count).
  bool IsPlaying(const SoundChannel& channel) const;
  void SetPan(SoundChannel& channel, int pan);
  void SetVolume(SoundChannel& channel, int volume);
  void SetFrequency(SoundChannel& channel, int hz);

  std::string PathOf(std::string_view name) const;
  // Reads ProgramFolder/name; a file that cannot be loaded stops the program
  // with a report naming its full path.
  std::shared_ptr<const SoundData> Read(std::string_view name) const;

  // The file names of the program's background sounds (music, crowd beds):
  // whatever a channel loads under one of these names, the pack's file or a
  // player's own recording, is turned down by the background level.
  void SetBackgroundSounds(std::vector<std::string> names) { background_ = std::move(names); }

 private:
  friend class SoundChannel;
  int AddVoice();
  void Emit(TraceEvent::Kind kind, const SoundChannel& channel, int value = 0, std::string_view text = {});
  void RequireLoaded(const SoundChannel& channel, const char* operation) const;
  void RequireControl(const SoundChannel& channel, int flag, const char* control) const;

  bool IsBackground(std::string_view name) const;

  Host& host_;
  int flags_ = 0;
  std::vector<std::string> background_;
};

}  // namespace ringcall
