// The trainer's frame: start-up, the key handler with its two hot keys, and
// the leaving sequence.
#include <algorithm>

#include "trainer/draxil.h"
#include "trainer/trainer_program.h"

namespace ringcall::trainer {

namespace {
constexpr KeyTest kEnter{vk::kEnter};
// Shift+Escape, with Shift alone.
constexpr KeyTest kLeave = KeyTest::Exactly(vk::kEscape, mask::kShift);
}  // namespace

void Trainer::Run() {
  FillTrainerTables(tables());
  PlayIntroduction();
  // The runtime pumps events from here on, for good: the program acts only
  // through its key handler.
}

void Trainer::OnKey(KeyDown key) {
  GKeyCode = key.code;
  GShift = key.mask;
  // Both sequences never return. StartSequence unwinds whatever this key
  // interrupted (the introduction, a scan, a drill, an earlier leaving), which
  // would never resume anyway, so a key held down cannot pile them up.
  if (Latched(kLeave)) StartSequence([this] { PlayLeaving(); });
  if (GKeyCode == vk::Letter('P') && GShift == mask::kCtrl) StartSequence([this] { RunPunchScan(); });
}

PlayerKeyFacts Trainer::FactsForPlayerKeys() const { return {HelpClipOf("draxil"), {}, kLeave}; }

void Trainer::PlayLeaving() {
  LoadSound(GPrompt, "lightstep.wav");
  LoadSound(GEffect, "end.wav");
  // Ten fading footsteps; "end.wav" starts with the second and plays on.
  // Enter ends the steps and, still latched, cuts the door too.
  bool cut = false;
  for (int n = 1; n <= 10 && !cut; ++n) {
    SetVolume(GPrompt, -150 * n);
    SetPan(GEffect, 2000);
    SetVolume(GEffect, -1000);
    PlayOnce(GPrompt);
    if (n == 2) PlayOnce(GEffect);
    WaitWhilePlaying(GPrompt, kEnter, [&] {
      StopSound(GEffect);
      cut = true;
    });
  }
  LoadSound(GEffect, "dooropen.wav");
  SetVolume(GEffect, -1500);
  PlayOnce(GEffect);
  WaitWhilePlaying(GEffect, kEnter);
  EndProgram();
}

std::int16_t Trainer::WaitForScanKey(int first, int last) {
  for (;;) {
    PumpEvents();
    if (GKeyCode >= 1) {
      for (int i = first; i <= last; ++i) {
        if (ScanKey[i] == GKeyCode) return static_cast<std::int16_t>(i);
      }
    }
    // The latch changes only at a pump, so the next pass can wait for a key-down.
    NextPass();
  }
}

std::vector<std::string> FrameSounds() { return {"lightstep.wav", "end.wav", "dooropen.wav"}; }

std::unique_ptr<Program> MakeDraxil(Runtime& runtime) { return std::make_unique<Trainer>(runtime); }

std::vector<std::string> DraxilSounds() {
  TrainerTables t;
  FillTrainerTables(t);
  std::vector<std::string> names;
  const auto add = [&names](const std::string& name) {
    if (!name.empty()) names.push_back(name + ".wav");
  };
  for (const auto& n : t.IntroClip) add(n);
  for (const auto& n : t.PowerOnClip) add(n);
  for (const auto& n : t.StepSound) add(n);
  for (const auto& n : t.DigitWord) add(n);
  for (int type = 1; type <= career::kPunchCount; ++type) {
    const career::Punch& p = career::PunchOf(type);
    names.emplace_back(p.sound);
    for (std::string_view word : {p.name, p.defence_move, p.defence_keys, p.counter_move, p.counter_keys}) {
      add(std::string(word));
    }
  }
  for (auto part : {FrameSounds, IntroductionSounds, PunchScanSounds, DrillSounds}) {
    std::vector<std::string> more = part();
    names.insert(names.end(), more.begin(), more.end());
  }
  const std::vector<std::string> player_keys = PlayerKeySounds("draxil");
  names.insert(names.end(), player_keys.begin(), player_keys.end());
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace ringcall::trainer
