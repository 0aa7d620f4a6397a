#include "trainer/trainer_tables.h"

#include "runtime/key_latch.h"

namespace ringcall::trainer {

namespace {

struct PunchRow {
  const char* name;
  const char* sound;
  std::int16_t pitch;
  std::int16_t defence_key, defence_shift;
  const char* defence_move;
  const char* defence_chord;
  std::int16_t counter_key, counter_shift;
  const char* counter_move;
  const char* counter_chord;
};

constexpr std::int16_t kShift = mask::kShift;
constexpr std::int16_t kCtrl = mask::kCtrl;
constexpr std::int16_t G = vk::Letter('G'), H = vk::Letter('H'), J = vk::Letter('J'), M = vk::Letter('M'),
                       V = vk::Letter('V'), Y = vk::Letter('Y');

// One row per punch type, 1 to 9.
constexpr PunchRow kPunches[] = {
    {"ljm", "jabhead", 14000, G, kCtrl, "dla", "ctrlg", J, kShift, "rph", "shftj"},
    {"ljh", "jabhead", 0, G, kShift, "rla", "shftg", J, kCtrl, "lpm", "ctrlj"},
    {"lhm", "hookhead", 14000, M, kCtrl, "sbtl", "ctrlm", J, kShift, "rph", "shftj"},
    {"lhh", "hookhead", 0, Y, kCtrl, "duck", "ctrly", G, kCtrl, "lpm", "ctrlg"},
    {"rjm", "jabhead", 14000, J, kCtrl, "dra", "ctrlj", G, kShift, "lph", "shftg"},
    {"rjh", "jabhead", 0, J, kShift, "rra", "shftj", G, kCtrl, "lpm", "ctrlg"},
    {"rhm", "hookhead", 14000, V, kCtrl, "sbtr", "ctrlv", G, kShift, "lph", "shftg"},
    {"rhh", "hookhead", 0, Y, kCtrl, "duck", "ctrly", J, kCtrl, "rpm", "ctrlj"},
    {"uc", "jabhead", 0, Y, kShift, "thub", "shfty", H, kShift, "uc", "shfth"},
};

}  // namespace

void FillTrainerTables(TrainerTables& t) {
  const char* clips[] = {"intro3a", "intro4",  "intro5",  "intro6",  "intro7",  "intro8", "intro9",
                         "intro10", "intro11", "intro12", "intro13", "intro14", "intro15"};
  for (int k = 0; k <= 12; ++k) t.IntroClip[k] = clips[k];

  t.PowerOnClip[1] = "button";
  t.PowerOnClip[2] = "poweron";
  t.PowerOnClip[3] = "post";
  t.PowerOnClip[4] = "selftest";

  t.StepSound[1] = "step1";
  t.StepSound[2] = "step2";
  t.StepSound[3] = "step3";

  t.DefenceTime = {0, 2000, 1500, 1000, 500};
  t.CounterTime = {0, 1000, 830, 670, 500};

  t.ScanKey = {vk::kSpace,       vk::Letter('J'), vk::Letter('K'), vk::Letter('L'), vk::Letter('U'), vk::Letter('I'),
               vk::Letter('O'),  vk::Digit(7),    vk::Digit(8),    vk::Digit(9),    0};

  for (int n = 1; n <= 9; ++n) t.DigitWord[n] = std::to_string(n);

  for (int type = 1; type <= 9; ++type) {
    const PunchRow& p = kPunches[type - 1];
    t.PunchName[type] = p.name;
    t.PunchSound[type] = p.sound;
    t.PunchPitch[type] = p.pitch;
    t.DefenceKey[type] = p.defence_key;
    t.DefenceShift[type] = p.defence_shift;
    t.MoveSound[kDefenceRow][type] = p.defence_move;
    t.ChordSound[kDefenceRow][type] = p.defence_chord;
    t.CounterKey[type] = p.counter_key;
    t.CounterShift[type] = p.counter_shift;
    t.MoveSound[kCounterRow][type] = p.counter_move;
    t.ChordSound[kCounterRow][type] = p.counter_chord;
  }
}

}  // namespace ringcall::trainer
