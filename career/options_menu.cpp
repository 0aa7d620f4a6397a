// The options menu after a bout: save and go on, save and leave, go on without
// saving, leave, restore the saved career, or return to the title. Up and Down
// move through the six entries, wrapping round; Enter carries one out.
#include <array>
#include <string>

#include "career/career_game.h"

namespace ringcall::career {

namespace {
constexpr std::int16_t kUp = vk::kUp, kDown = vk::kDown, kEnter = vk::kEnter;
constexpr KeyTest kMenuKeys{kUp, kDown, kEnter};
constexpr std::int16_t kEntries = 6;
constexpr int kLeadInMs = 750;
constexpr int kMenuBellMs = 250;

enum Entry : std::int16_t {
  kSaveAndContinue = 1,
  kSaveAndExit = 2,
  kContinueWithoutSaving = 3,
  kExitWithoutSaving = 4,
  kRestorePreviousSave = 5,
  kReturnToLevelOne = 6,
};

// The entries' names, by entry number.
constexpr std::array<std::string_view, kEntries + 1> kEntryNames{"",        "sc.wav",  "sx.wav", "cws.wav",
                                                                 "xws.wav", "rps.wav", "rl1.wav"};
}  // namespace

void CareerGame::OptionsMenu() {
  // The whole menu, from its music on; it is offered again only when a "save
  // and exit" could not save, so that the player can choose another entry.
  bool offer_again = true;
  while (offer_again) {
    offer_again = false;
    std::int16_t preset = kSaveAndContinue;
    GKeyCode = 0;
    LoadSound(GArena, "introduction.wav");
    PlayLoop(GArena);
    TimedWait(kLeadInMs, Skip{kMenuKeys});

    LoadSound(GCue, "options.wav");
    PlayOnce(GCue);
    WaitWhilePlaying(GCue, kMenuKeys, [&] {
      if (GKeyCode == kUp) preset = kReturnToLevelOne;
      if (GKeyCode == kDown) preset = kSaveAndExit;
      if (GKeyCode == kEnter) preset = kSaveAndContinue;
    });
    GMenuChoice = preset;

    do {
      PumpEvents();
      if (GKeyCode != kEnter) GKeyCode = 0;
      LoadSound(GBell, "bell.wav");
      HoldPlaying({&GBell}, kMenuBellMs, kMenuKeys);
      LoadSound(GCue, kEntryNames[static_cast<std::size_t>(GMenuChoice)]);
      PlayOnce(GCue);
      WaitWhilePlaying(GCue, kMenuKeys);
      WaitForKey(kMenuKeys);
      if (GKeyCode == kEnter) {
        StopSound(GArena);
        // The chosen entry ends the menu. Entries 5 and 6 wait (an announcement,
        // a pause), and an arrow pressed then is no menu move: taken as one, it
        // would reopen the menu with the level already changed by the entry.
        offer_again = !CarryOutMenuEntry();
        break;
      }
      WaitForKey(kMenuKeys);
      if (GKeyCode == kUp) --GMenuChoice;
      if (GKeyCode == kDown) ++GMenuChoice;
      if (GMenuChoice == 0) GMenuChoice = kEntries;
      if (GMenuChoice == kEntries + 1) GMenuChoice = 1;
    } while (GKeyCode != kEnter);
  }
  StopSound(GArena);
}

bool CareerGame::CarryOutMenuEntry() {
  switch (GMenuChoice) {
    case kSaveAndContinue:
      if (GLostBout != 1) ++GLevel;
      // A failed save has been reported; the career goes on unsaved.
      WriteSaveFile();
      ResetBout();
      --GLevel;
      break;
    case kSaveAndExit:
      if (GLostBout != 1) ++GLevel;
      if (WriteSaveFile()) LeaveFromMenu();
      // Leaving now would lose the career: the failure has been reported, and
      // the menu is offered again at the level it had.
      if (GLostBout != 1) --GLevel;
      return false;
    case kContinueWithoutSaving:
      ResetBout();
      if (GLostBout == 1) --GLevel;
      break;
    case kExitWithoutSaving: LeaveFromMenu();
    case kRestorePreviousSave:
      ReadSaveFile();
      if (rules_.player_chooses_round_length) {
        GRoundLength = GRoundMinutes * kMinuteMs;
        AnnounceCareer();
      }
      ResetBout();
      --GLevel;
      break;
    case kReturnToLevelOne:
      // Past the championship: the pass's increment ends the career and the title follows.
      GLevel = rules_.career_over_level;
      ResetBout();
      TimedWait(2000);
      break;
    default: break;
  }
  return true;
}

void CareerGame::LeaveFromMenu() {
  if (rules_.menu_exit_says_leaving) CueAndWait(GCue, "leaving.wav");
  EndProgram();
}

std::vector<std::string> MenuSounds(const Ruleset&) {
  std::vector<std::string> names{"introduction.wav", "options.wav", "bell.wav"};
  for (std::size_t i = 1; i < kEntryNames.size(); ++i) names.emplace_back(kEntryNames[i]);
  // vennor's "leaving" and entry 5's career announcement are the frame's sounds (FrameSounds).
  return names;
}

}  // namespace ringcall::career
