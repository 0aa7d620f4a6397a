// The bout introduction: the crowd comes up, the announcer names the bout,
// calls the challenger into the blue corner and the titleholder into the
// black corner, and asks for a clean fight.
//
// Escape cuts the announcer short, but only within the stretch in which it was
// pressed: the latch is cleared before the bout's name, before each corner and
// before "clean fight", so a latched Escape ends every later cue of its
// stretch after one pass and nothing beyond it.
#include <string>

#include "career/career_game.h"

namespace ringcall::career {

namespace {

constexpr KeyTest kEscape{vk::kEscape};

// Escape ends a held cue and silences it.
Skip EscapeStops(SoundChannel& channel) { return Skip(kEscape, {&channel}); }

}  // namespace

void CareerGame::BoutIntroduction() {
  // The crowd, in stereo; it loops on through every round.
  StereoPair(GCrowdRight, GCrowdLeft, "crowd.wav",
             {.gap_ms = 1, .loop = true, .right_volume = rules_.crowd_right_volume});
  TimedWait(4000);

  // "Ladies and gentlemen", and the bout.
  GKeyCode = 0;
  GShift = 0;
  CueAndWait(GCue, "ladiesandgentlemen.wav", kEscape);
  if (GLevel == rules_.championship) {
    CueAndWait(GCue, "thechampionshipbout.wav", kEscape);
  } else {
    CueAndWait(GCue, "bout.wav", kEscape);
    CueAndWait(GCue, kLevelNumber[GLevel], kEscape);
  }

  // The blue corner: the challenger.
  GKeyCode = 0;
  GShift = 0;
  CueAndWait(GCue, "introducing.wav", kEscape);
  CueAndWait(GCue, "bluecorner.wav", kEscape);
  CallIntoCorner(rules_.blue_corner[GLevel]);

  // The black corner: the titleholder. At the championship his single sound
  // stands for the words and the level as well.
  GKeyCode = 0;
  GShift = 0;
  if (GLevel != rules_.championship) {
    CueAndWait(GCue, "introducing.wav", kEscape);
    CueAndWait(GCue, "blackcorner.wav", kEscape);
    CueAndWait(GCue, "thechampionof.wav", kEscape);
    CueAndWait(GCue, "level.wav", kEscape);
    AnnounceBlackCornerLevel();
  }
  CallIntoCorner(rules_.black_corner[GLevel]);
  TimedWait(1500);

  // "Clean fight": nothing skips it.
  GKeyCode = 0;
  CueAndWait(GCue, "cleanfight.wav");
  TimedWait(1000);
}

// The boxer's name held for its time, the crowd's cheer, then his laugh and a
// pause where the corner has them.
void CareerGame::CallIntoCorner(const CornerCall& call) {
  HoldCue(GCue, call.name, call.name_ms, EscapeStops(GCue));
  if (call.cheer_ms > 0) {
    HoldCue(GArena, call.cheer, call.cheer_ms, EscapeStops(GArena));
  } else {
    CueAndWait(GArena, call.cheer, kEscape);
  }
  if (!call.laugh.empty()) CueAndWait(GCue, call.laugh, kEscape);
  if (call.pause_ms > 0) TimedWait(call.pause_ms, Skip(kEscape));
}

// The level number: held at levels 2 and 4, to its end elsewhere. At level 4
// Escape only silences it: the 2190 ms run out all the same.
void CareerGame::AnnounceBlackCornerLevel() {
  const int hold = kLevelNumberHold[GLevel];
  if (hold == 0) {
    CueAndWait(GCue, kLevelNumber[GLevel], kEscape);
  } else if (GLevel == 4) {
    HoldCue(GCue, kLevelNumber[GLevel], hold, Skip(kEscape, {&GCue}, /*ends=*/false));
  } else {
    HoldCue(GCue, kLevelNumber[GLevel], hold, EscapeStops(GCue));
  }
}

std::vector<std::string> IntroductionSounds(const Ruleset& rules) {
  std::vector<std::string> names{
      "crowd.wav",       "ladiesandgentlemen.wav", "bout.wav",        "thechampionshipbout.wav",
      "introducing.wav", "bluecorner.wav",         "blackcorner.wav", "thechampionof.wav",
      "level.wav",       "cleanfight.wav"};
  for (std::int16_t level = 1; level < rules.championship; ++level) names.emplace_back(kLevelNumber[level]);
  for (std::int16_t level = 1; level <= rules.championship; ++level) {
    for (const CornerCall* call : {&rules.blue_corner[level], &rules.black_corner[level]}) {
      for (std::string_view name : {call->name, call->cheer, call->laugh}) {
        if (!name.empty()) names.emplace_back(name);
      }
    }
  }
  return names;
}

}  // namespace ringcall::career
