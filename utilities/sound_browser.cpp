#include "utilities/sound_browser.h"

#include <array>
#include <string_view>

#include "career/punch_table.h"

namespace ringcall::utilities {

namespace {

// How an effect is played: as a bout plays it.
struct Treatment {
  bool pitched = false;         // at the body punches' rate
  career::PanSweep sweep = {};  // set right after the effect starts; step 0: none
};

struct Entry {
  std::string_view announcement;
  std::string_view effect;  // empty for the last entry, which leaves
  Treatment treatment;
};

constexpr Treatment kPlain{};

// Punch `type` as a bout throws it: its sound, its pitch and its sweep.
constexpr Entry PunchEntry(std::string_view announcement, int type) {
  const career::Punch& p = career::PunchOf(type);
  return {announcement, p.sound, {p.body, p.sweep}};
}
// The defence of punch `type` as it sounds.
constexpr Entry DefenceEntry(std::string_view announcement, int type) {
  const career::Punch& p = career::PunchOf(type);
  return {announcement, p.defended, {p.defended_pitched, {}}};
}

// Indexed by entry number from 1; slot 0 is the opening announcement.
constexpr std::array<Entry, 14> kEntries{{
    {"fx00.wav", "", kPlain},
    {"fx01.wav", "step.wav", kPlain},
    PunchEntry("fx02.wav", 2),  // a jab to the head, swept to the left
    PunchEntry("fx03.wav", 8),  // a hook to the head, swept to the right
    PunchEntry("fx04.wav", 1),  // a jab to the body, lower, swept to the left
    PunchEntry("fx05.wav", 7),  // a hook to the body, lower, swept to the right
    {"fx06.wav", "swing75.wav", kPlain},
    DefenceEntry("fx07.wav", 1),  // a blocked jab
    DefenceEntry("fx08.wav", 4),  // a hook to the head made to miss
    DefenceEntry("fx09.wav", 3),  // a hook to the body made to miss, lower
    {"fx10.wav", "defense.wav", kPlain},
    {"fx11.wav", "dizzy.wav", kPlain},
    {"fx12.wav", "hitcanvas.wav", kPlain},
    {"fx13.wav", "", kPlain},
}};
constexpr std::string_view kLeavingBell = "bell.wav";
constexpr std::string_view kProgram = "korlusounds";
constexpr std::int16_t kLastEntry = 13;

// The navigation keys: Up, Down and Enter.
constexpr KeyTest kNavigation{vk::kUp, vk::kDown, vk::kEnter};

class SoundBrowser final : public Program {
 public:
  using Program::Program;

  int BufferFlags() const override { return buffer_flags::kAll; }

  // Only the key code is latched; GShift stays 0, so modifiers change nothing.
  void OnKey(KeyDown key) override { GKeyCode = key.code; }
  PlayerKeyFacts FactsForPlayerKeys() const override { return {HelpClipOf(kProgram), {}, {}}; }

  void Run() override {
    GEntry = 1;
    GKeyCode = 0;
    LoadSound(GClip, kEntries[0].announcement);
    PlayOnce(GClip);
    PumpWhilePlaying(GClip, [this] {
      if (GKeyCode == vk::kUp) {
        StopSound(GClip);
        GEntry = kLastEntry;
      }
      if (GKeyCode == vk::kDown) {
        StopSound(GClip);
        GEntry = 1;
      }
    });

    for (;;) {
      PumpEvents();
      GKeyCode = 0;
      PlayEntry(kEntries[static_cast<std::size_t>(GEntry)]);
      if (GKeyCode == vk::kEnter) continue;
      WaitForKey({vk::kUp, vk::kDown});
      if (GKeyCode == vk::kUp) --GEntry;
      if (GKeyCode == vk::kDown) ++GEntry;
      if (GEntry == 0) GEntry = kLastEntry;
      if (GEntry == kLastEntry + 1) GEntry = 1;
    }
  }

 private:
  void PlayEntry(const Entry& entry) {
    CueAndWait(GClip, entry.announcement, kNavigation);
    if (entry.effect.empty()) {
      WaitForKey(kNavigation);
      if (GKeyCode == vk::kEnter) {
        LoadSound(GClip, kLeavingBell);
        PlayOnce(GClip);
        BusyWaitWhilePlaying(GClip);
        EndProgram();
      }
      return;
    }
    PlayEffect(entry.effect, entry.treatment);
    WaitForKey(kNavigation);
  }

  void PlayEffect(std::string_view effect, Treatment t) {
    if (!t.pitched && t.sweep.step == 0) {
      CueAndWait(GClip, effect, kNavigation);
      return;
    }
    LoadSound(GClip, effect);
    if (t.pitched) SetFrequency(GClip, career::kBodyPunchHz);
    PlayOnce(GClip);
    if (t.sweep.step != 0) SweepPan(GClip, t.sweep.from, t.sweep.to, t.sweep.step);
    WaitWhilePlaying(GClip, kNavigation);
  }

  SoundChannel GClip{runtime().sound(), "GClip"};
  std::int16_t GEntry = 0;
};

}  // namespace

std::unique_ptr<Program> MakeSoundBrowser(Runtime& runtime) { return std::make_unique<SoundBrowser>(runtime); }

std::vector<std::string> SoundBrowserSounds() {
  std::vector<std::string> names = PlayerKeySounds(kProgram);
  names.emplace_back(kLeavingBell);
  for (const Entry& e : kEntries) {
    names.emplace_back(e.announcement);
    if (!e.effect.empty()) names.emplace_back(e.effect);
  }
  return names;
}

}  // namespace ringcall::utilities
