#pragma once
// The trainer program: its state, its three channels, its tables, the key
// handler with the two hot keys, and the sequences the scripts are made of.
// The sequences live in trainer_frame.cpp, introduction.cpp, punch_scan.cpp
// and punch_drill.cpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/program.h"
#include "trainer/trainer_tables.h"

namespace ringcall::trainer {

class Trainer final : public Program, private TrainerTables {
 public:
  explicit Trainer(Runtime& runtime) : Program(runtime) {}

  int BufferFlags() const override { return buffer_flags::kAll; }
  // Tables, then the introduction; afterwards the program idles and acts
  // only through its key handler.
  void Run() override;
  // Latches the key, then applies Shift+Escape (leave) and Ctrl+P (punch scan).
  void OnKey(KeyDown key) override;
  // Its spoken help, and Shift+Escape, which still leaves while it is paused.
  PlayerKeyFacts FactsForPlayerKeys() const override;

 private:
  // Leaving: fading footsteps over "end.wav", then the door. Ends the program.
  [[noreturn]] void PlayLeaving();

  // The guided introduction: the scene, then the lesson clips.
  void PlayIntroduction();
  void PlayClipSequence();
  void PowerOnInterlude();
  // The two walkers of the scene (see introduction.cpp).
  void WalkersStep(bool under_narration);
  void WalkTogether(int ms);
  void WalkUnderNarration(int ms);

  // The punch scan and its answers.
  [[noreturn]] void RunPunchScan();
  void DemonstratePunch(int t);
  void ExplainPunch(int r, int t);
  void RunPunchSweep(int t);

  // The drills.
  [[noreturn]] void RunDrill();
  std::int16_t AskChoice(std::string_view prompt, int n);
  void DrillPunch();
  void DefenceHeld();
  void PunchLanded();

  // Pumps until the latched key is one of ScanKey[first..last]; returns its
  // index. Any other key stays latched and is looked up again after every
  // pump, until a newer key-down replaces it.
  std::int16_t WaitForScanKey(int first, int last);

  TrainerTables& tables() { return *this; }

  SoundChannel GPrompt{runtime().sound(), "GPrompt"};
  SoundChannel GEffect{runtime().sound(), "GEffect"};
  SoundChannel GNarration{runtime().sound(), "GNarration"};

  std::int16_t GScanChoice = 0;    // index into ScanKey of the last key the scan recognised
  std::int16_t GPunchType = 0;     // type 1..9 of the current drill punch
  std::int16_t GPunchCount = 0;    // punches per drill round
  std::int16_t GFixedPunch = 0;    // 1: every punch is GPunchType; 0: a random type each
  std::int16_t GSpeed = 0;         // drill speed 1..4
  std::int16_t GDefended = 0;      // the current punch was defended with its chord
  std::int16_t GDefenceTried = 0;  // a chord was latched at the last test of the defence
  std::int16_t GCounterTried = 0;  // a chord was latched within the counter window
  std::int16_t GExplainCut = 0;    // a key cut an explanation short
};

// The sounds each part loads by name (those of the tables are listed apart).
std::vector<std::string> FrameSounds();
std::vector<std::string> IntroductionSounds();
std::vector<std::string> PunchScanSounds();
std::vector<std::string> DrillSounds();

}  // namespace ringcall::trainer
