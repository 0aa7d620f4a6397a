#include "utilities/sound_browser.h"

#include <array>
#include <string_view>

namespace ringcall::utilities {

namespace {

enum class Sweep { kNone, kRightToLeft, kLeftToRight };

// How an effect is played: as a bout plays it.
struct Treatment {
  bool pitched = false;  // at 14000 Hz, as body punches sound
  Sweep sweep = Sweep::kNone;
};

struct Entry {
  std::string_view announcement;
  std::string_view effect;  // empty for the last entry, which leaves
  Treatment treatment;
};

constexpr Treatment kPlain{};
constexpr Treatment kSweptRightToLeft{false, Sweep::kRightToLeft};
constexpr Treatment kSweptLeftToRight{false, Sweep::kLeftToRight};
constexpr Treatment kPitched{true, Sweep::kNone};
constexpr Treatment kPitchedRightToLeft{true, Sweep::kRightToLeft};
constexpr Treatment kPitchedLeftToRight{true, Sweep::kLeftToRight};

// Indexed by entry number from 1; slot 0 is the opening announcement.
constexpr std::array<Entry, 14> kEntries{{
    {"fx00.wav", "", kPlain},
    {"fx01.wav", "step.wav", kPlain},
    {"fx02.wav", "jabhead.wav", kSweptRightToLeft},
    {"fx03.wav", "hookhead.wav", kSweptLeftToRight},
    {"fx04.wav", "jabhead.wav", kPitchedRightToLeft},
    {"fx05.wav", "hookhead.wav", kPitchedLeftToRight},
    {"fx06.wav", "swing75.wav", kPlain},
    {"fx07.wav", "block.wav", kPlain},
    {"fx08.wav", "misshead.wav", kPlain},
    {"fx09.wav", "misshead.wav", kPitched},
    {"fx10.wav", "defense.wav", kPlain},
    {"fx11.wav", "dizzy.wav", kPlain},
    {"fx12.wav", "hitcanvas.wav", kPlain},
    {"fx13.wav", "", kPlain},
}};
constexpr std::string_view kLeavingBell = "bell.wav";
constexpr std::int16_t kLastEntry = 13;
constexpr int kBodyPunchHz = 14000;

// The navigation keys: Up, Down and Enter.
constexpr KeyTest kNavigation{vk::kUp, vk::kDown, vk::kEnter};

class SoundBrowser final : public Program {
 public:
  using Program::Program;

  int BufferFlags() const override { return buffer_flags::kAll; }

  // Only the key code is latched; GShift stays 0, so modifiers change nothing.
  void OnKey(KeyDown key) override { GKeyCode = key.code; }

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
    if (!t.pitched && t.sweep == Sweep::kNone) {
      CueAndWait(GClip, effect, kNavigation);
      return;
    }
    LoadSound(GClip, effect);
    if (t.pitched) SetFrequency(GClip, kBodyPunchHz);
    PlayOnce(GClip);
    if (t.sweep == Sweep::kRightToLeft) SweepPan(GClip, 800, -1000, -1);
    if (t.sweep == Sweep::kLeftToRight) SweepPan(GClip, -800, 1000, 1);
    WaitWhilePlaying(GClip, kNavigation);
  }

  SoundChannel GClip{runtime().sound(), "GClip"};
  std::int16_t GEntry = 0;
};

}  // namespace

std::unique_ptr<Program> MakeSoundBrowser(Runtime& runtime) { return std::make_unique<SoundBrowser>(runtime); }

std::vector<std::string> SoundBrowserSounds() {
  std::vector<std::string> names{std::string(kLeavingBell)};
  for (const Entry& e : kEntries) {
    names.emplace_back(e.announcement);
    if (!e.effect.empty()) names.emplace_back(e.effect);
  }
  return names;
}

}  // namespace ringcall::utilities
