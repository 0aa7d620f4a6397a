/*
 * Filters key presses ahead of the program: Take acts on the player's own keys and returns the
 * others unchanged. Start has to run first, since it adds the two mixer voices that Play uses and
 * loads the saved levels. Pause and speech run inside Take, in loops of their own over the host's
 * NextKey between a Freeze and a Thaw, so Take returns only once the program may go on. Step turns
 * a volume key into new gains, a confirming sound and a saved file.
 */
#include "runtime/player/player_keys.h"

#include <algorithm>

#include "runtime/audio/mixer.h"
#include "runtime/sound_device.h"

namespace ringcall {

namespace {

constexpr const char* kPaused = "paused.wav";
constexpr const char* kResumed = "resumed.wav";
constexpr const char* kTick = "volumetick.wav";
constexpr const char* kLimit = "volumelimit.wav";
constexpr const char* kBackgroundWord = "volbackground.wav";
constexpr const char* kAllWord = "volall.wav";
constexpr const char* kFull = "volfull.wav";
constexpr const char* kSilentWord = "volsilent.wav";

// "minus 3 decibels" ... "minus 30 decibels".
std::string MinusClip(int steps) { return "volminus" + std::to_string(PlayerLevels::kStepDb * steps) + ".wav"; }

// Full and silent have clips of their own; in between, the name carries the dB, so 3 steps give
// volminus9.wav.
std::string LevelClip(int steps) {
  if (steps == 0) return kFull;
  if (steps >= PlayerLevels::kSilent) return kSilentWord;
  return MinusClip(steps);
}

}  // namespace

std::string HelpClipOf(std::string_view program) { return std::string(program) + "help.wav"; }

std::vector<std::string> PlayerKeySounds(std::string_view program) {
  std::vector<std::string> names{HelpClipOf(program), kPaused,  kResumed, kTick,      kLimit,
                                 kBackgroundWord,     kAllWord, kFull,    kSilentWord};
  // Starts at 1 because step 0 is spoken by kFull, which is already in the list.
  for (int steps = 1; steps <= PlayerLevels::kLowestStep; ++steps) names.push_back(MinusClip(steps));
  return names;
}

PlayerKeys::PlayerKeys(Host& host, SoundDevice& sound) : host_(host), sound_(sound) {}

void PlayerKeys::Start(PlayerKeyFacts facts) {
  facts_ = std::move(facts);
  sound_.SetBackgroundSounds(facts_.background);
  // Added after the program's channels: until they play, they add nothing to the mix.
  speech_voice_ = host_.mixer().AddVoice(true);
  tick_voice_ = host_.mixer().AddVoice(true);
  settings_file_ = host_.SettingsFile();
  // Without a settings file the levels keep their defaults, and Step later skips the save.
  if (settings_file_.empty()) return;
  const SettingsRead read = ReadPlayerSettings(settings_file_);
  if (!read.problem.empty()) {
    host_.Warn("the settings file " + settings_file_ + " " + read.problem + "; the default volume levels are used",
               false);
  }
  levels_ = read.levels;
  host_.mixer().SetLevels(GainOfLevel(levels_.background), GainOfLevel(levels_.all));
}

std::optional<KeyDown> PlayerKeys::Take(KeyDown key) {
  using namespace player_key;
  switch (key.code) {
    case kPause:
      Freeze();
      Play(speech_voice_, kPaused, false);
      return HoldUntilResumed();
    case kHelp:
    case kSayLevels: {
      Freeze();
      const std::optional<KeyDown> cut = Speak(SpokenBy(key.code));
      Thaw();
      if (cut && Leaves(*cut)) return cut;
      return std::nullopt;
    }
    case kBackgroundDown:
    case kBackgroundUp:
    case kAllDown:
    case kAllUp: Step(key.code); return std::nullopt;
    default: return key;
  }
}

std::optional<KeyDown> PlayerKeys::HoldUntilResumed() {
  using namespace player_key;
  for (;;) {
    const std::optional<KeyDown> key = host_.NextKey();
    if (!key) {
      host_.BetweenPasses(kUntilEvent, true);
      continue;
    }
    if (key->code == kPause) {
      Thaw();
      Play(speech_voice_, kResumed, false);
      return std::nullopt;
    }
    if (Leaves(*key)) {
      // The pause announcement may still be playing and would run into whatever the program plays
      // on leaving.
      host_.mixer().Stop(speech_voice_);
      Thaw();
      return key;
    }
    if (key->code == kHelp || key->code == kSayLevels) {
      // The pause is already in force, so no Freeze is needed. A pause key that cuts the speech is
      // used up by that: the program stays paused until the next one.
      const std::optional<KeyDown> cut = Speak(SpokenBy(key->code));
      if (cut && Leaves(*cut)) {
        Thaw();
        return cut;
      }
    } else if (key->code >= kBackgroundDown && key->code <= kAllUp) {
      // The range test relies on F3 to F6 having consecutive codes, kF1 + 2 to kF1 + 5.
      Step(key->code);
    }
    // Every other key is ignored while paused.
  }
}

std::optional<KeyDown> PlayerKeys::Speak(const std::vector<std::string>& clips) {
  Mixer& mixer = host_.mixer();
  for (const std::string& clip : clips) {
    if (clip.empty()) continue;  // a program without spoken help
    Play(speech_voice_, clip, false);
    for (std::int64_t frames; (frames = mixer.FramesUntilEnd(speech_voice_)) >= 0;) {
      if (const std::optional<KeyDown> key = host_.NextKey()) {
        mixer.Stop(speech_voice_);
        return key;
      }
      const int rate = mixer.device_rate();
      // Rounded up to a whole millisecond, so the wait is not set short of the clip's end: 100
      // frames at 48000 Hz last 2.08 ms and give (100000 + 47999) / 48000 = 3.
      host_.BetweenPasses(host_.Now() + (frames * 1000 + rate - 1) / rate, true);
    }
  }
  return std::nullopt;
}

std::vector<std::string> PlayerKeys::SpokenBy(std::int16_t code) const {
  if (code == player_key::kHelp) return {facts_.help};
  return {kBackgroundWord, LevelClip(levels_.background), kAllWord, LevelClip(levels_.all)};
}

void PlayerKeys::Step(std::int16_t code) {
  using namespace player_key;
  const bool background = code == kBackgroundDown || code == kBackgroundUp;
  int& steps = background ? levels_.background : levels_.all;
  const int lowest = background ? PlayerLevels::kSilent : PlayerLevels::kLowestStep;
  // Steps count down from full, so a down key adds one: all sound at step 2 (-6 dB) goes to step 3
  // (-9 dB). At either end the clamp gives the old value back, which is how the limit is
  // recognised.
  const int next = std::clamp(steps + (code == kBackgroundDown || code == kAllDown ? 1 : -1), 0, lowest);
  if (next == steps) {
    Play(tick_voice_, kLimit, false);
    return;
  }
  steps = next;
  host_.mixer().SetLevels(GainOfLevel(levels_.background), GainOfLevel(levels_.all));
  // A tick played as background would not be heard at silence, so the limit sound is played
  // outside the background level.
  if (background && steps == PlayerLevels::kSilent) {
    Play(tick_voice_, kLimit, false);
  } else {
    Play(tick_voice_, kTick, background);  // heard at the level just set
  }
  // After one failed write no other is tried, so holding a volume key does not repeat the warning.
  if (settings_file_.empty() || save_failed_) return;
  if (const std::string error = WritePlayerSettings(settings_file_, levels_); !error.empty()) {
    save_failed_ = true;
    host_.Warn("the volume levels cannot be kept in " + settings_file_ + ": " + error, false);
  }
}

void PlayerKeys::Play(int voice, const std::string& clip, bool background) {
  // A clip is read on first use and then kept. A null result is not final: the next Play of that
  // clip reads it again.
  std::shared_ptr<const SoundData>& sound = clips_[clip];
  if (!sound) sound = sound_.Read(clip);
  host_.mixer().Load(voice, sound, background);
  host_.mixer().Play(voice, false);
}

void PlayerKeys::Freeze() {
  // A second Freeze would move frozen_at_ forward and lose the time already stood still.
  if (frozen_) return;
  frozen_ = true;
  frozen_at_ = host_.Now();
  host_.mixer().SetPaused(true);
  Trace(TraceEvent::Kind::kPause);
}

void PlayerKeys::Thaw() {
  if (!frozen_) return;
  frozen_ = false;
  stopped_ms_ += host_.Now() - frozen_at_;
  host_.mixer().SetPaused(false);
  // The host gets the running total, not this stop alone: 500 ms from before and a stop from 1000
  // to 4500 give 4000.
  host_.ProgramClockStopped(stopped_ms_);
  Trace(TraceEvent::Kind::kResume);
}

void PlayerKeys::Trace(TraceEvent::Kind kind) {
  TraceEvent event;
  event.time = host_.Now();
  event.kind = kind;
  host_.Trace(event);
}

}  // namespace ringcall
