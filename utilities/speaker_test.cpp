/*
 * Plays a bell and a word on the left, a word alone in the centre, then a bell and a word on the
 * right, and ends the program. The fixed script takes no input and is paced by busy waits.
 */
#include "utilities/speaker_test.h"

namespace ringcall::utilities {

namespace {

constexpr const char* kProgram = "duophon";
constexpr const char* kBell = "bell.wav";
constexpr const char* kLeft = "left.wav";
constexpr const char* kMidpoint = "midpoint.wav";
constexpr const char* kRight = "right.wav";

class SpeakerTest final : public Program {
 public:
  using Program::Program;

  // Pan control only: this program never sets volume or frequency.
  int BufferFlags() const override { return buffer_flags::kCtrlPan; }

  // No key has any effect, and the script never pumps events.
  void OnKey(KeyDown) override {}
  PlayerKeyFacts FactsForPlayerKeys() const override { return {HelpClipOf(kProgram), {}, {}}; }

  void Run() override {
    LoadSound(GTone, kBell);
    // Panned before playing, so the bell starts on its side.
    SetPan(GTone, -2000);
    PlayOnce(GTone);
    // Waits 150 ms, not for the bell's end; the word has its own channel and can start over it.
    BusyWait(150);
    LoadSound(GWord, kLeft);
    SetPan(GWord, -2000);
    PlayOnce(GWord);
    BusyWaitWhilePlaying(GWord);

    // No pan is set here: the centre relies on loading not keeping the previous word's -2000.
    LoadSound(GWord, kMidpoint);
    PlayOnce(GWord);
    BusyWaitWhilePlaying(GWord);

    LoadSound(GTone, kBell);
    SetPan(GTone, 2000);
    PlayOnce(GTone);
    BusyWait(150);
    LoadSound(GWord, kRight);
    SetPan(GWord, 2000);
    PlayOnce(GWord);
    BusyWaitWhilePlaying(GWord);

    BusyWait(600);
    EndProgram();
  }

 private:
  SoundChannel GTone{runtime().sound(), "GTone"};
  SoundChannel GWord{runtime().sound(), "GWord"};
};

}  // namespace

std::unique_ptr<Program> MakeSpeakerTest(Runtime& runtime) { return std::make_unique<SpeakerTest>(runtime); }

std::vector<std::string> SpeakerTestSounds() {
  std::vector<std::string> names = PlayerKeySounds(kProgram);
  // Must name each sound Run loads.
  names.insert(names.end(), {kBell, kLeft, kMidpoint, kRight});
  return names;
}

}  // namespace ringcall::utilities
