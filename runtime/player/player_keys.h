#pragma once
// The player's own keys, the same in every program, taken by the runtime
// before the program sees them: they never reach the key latch, never end a
// wait and never spoil a defence.
//
//   F1      spoken help: the program's keys (the program waits meanwhile)
//   F2      pause, and again to go on
//   F3, F4  the background (music, crowd beds) down and up, 3 dB a step
//   F5, F6  all sound down and up, 3 dB a step
//   F7      says both levels (the program waits meanwhile)
//
// While paused, the program's clock stands still (every wait keeps the time it
// had left), every channel holds where it is, and every key but these and the
// program's leave keys is ignored. A leave key lets the program go on first,
// then reaches it, so its farewell is heard. Any key ends the help or the
// levels early; the key is taken, unless it leaves.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/audio/sound_data.h"
#include "runtime/host.h"
#include "runtime/key_latch.h"
#include "runtime/key_test.h"
#include "runtime/player/player_settings.h"

namespace ringcall {

class SoundDevice;

namespace player_key {
inline constexpr std::int16_t kHelp = vk::kF1;
inline constexpr std::int16_t kPause = vk::kF1 + 1;
inline constexpr std::int16_t kBackgroundDown = vk::kF1 + 2;
inline constexpr std::int16_t kBackgroundUp = vk::kF1 + 3;
inline constexpr std::int16_t kAllDown = vk::kF1 + 4;
inline constexpr std::int16_t kAllUp = vk::kF1 + 5;
inline constexpr std::int16_t kSayLevels = vk::kF1 + 6;
}  // namespace player_key

// What the player's keys need to know of a program, declared by the program.
struct PlayerKeyFacts {
  std::string help{};                     // the clip F1 plays: this program's keys, spoken
  std::vector<std::string> background{};  // file names of its background sounds
  KeyTest leave{};                        // keys that still reach it while it is paused
};

// The clip F1 plays in `program`: "korluhelp.wav" in korlu.
std::string HelpClipOf(std::string_view program);
// Every sound file the player's keys play in `program`, its help among them.
std::vector<std::string> PlayerKeySounds(std::string_view program);

class PlayerKeys {
 public:
  PlayerKeys(Host& host, SoundDevice& sound);

  // Learns the program's facts, reads the levels from the host's settings file
  // (a damaged one gives the defaults, and a warning naming it) and applies them.
  void Start(PlayerKeyFacts facts);

  // Acts on `key` if it is one of the player's own. Returns what the program
  // gets: `key` itself, nothing, or a leave key pressed while it stood still.
  std::optional<KeyDown> Take(KeyDown key);

  // How long the program's clock has stood still in all.
  Tick stopped_ms() const { return stopped_ms_; }
  const PlayerLevels& levels() const { return levels_; }

 private:
  bool Leaves(KeyDown key) const { return facts_.leave.Matches(KeyLatch{key.code, key.mask}); }
  void Freeze();
  void Thaw();
  // Paused: waits for the pause key again, or a leave key.
  std::optional<KeyDown> HoldUntilResumed();
  // Plays `clips` one after another while the program stands still; returns
  // the key that cut them short, if one did.
  std::optional<KeyDown> Speak(const std::vector<std::string>& clips);
  // What the help key or the levels key says: the help, or both levels.
  std::vector<std::string> SpokenBy(std::int16_t code) const;
  // A volume key: one step, confirmed by a tick at the new level, or by the
  // limit sound when there is no step further (or the background is silent).
  void Step(std::int16_t code);
  void Play(int voice, const std::string& clip, bool background);
  void Trace(TraceEvent::Kind kind);

  Host& host_;
  SoundDevice& sound_;
  PlayerKeyFacts facts_;
  PlayerLevels levels_;
  std::string settings_file_;
  bool save_failed_ = false;  // warned once; the levels still apply
  int speech_voice_ = -1;     // the runtime's own voices
  int tick_voice_ = -1;
  std::map<std::string, std::shared_ptr<const SoundData>> clips_;
  bool frozen_ = false;
  Tick frozen_at_ = 0;
  Tick stopped_ms_ = 0;
};

}  // namespace ringcall
