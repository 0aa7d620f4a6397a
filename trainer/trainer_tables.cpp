/*
 * Fills the trainer's lookup tables by plain assignment. Until it has run, the names are empty and
 * the numbers zero, so it must come before any lookup.
 */
#include "trainer/trainer_tables.h"

#include "runtime/key_latch.h"

namespace ringcall::trainer {

void FillTrainerTables(TrainerTables& t) {
  const char* clips[] = {"intro3a", "intro4",  "intro5",  "intro6",  "intro7",  "intro8", "intro9",
                         "intro10", "intro11", "intro12", "intro13", "intro14", "intro15"};
  // Slot 13 of the array stays empty.
  for (int k = 0; k <= 12; ++k) t.IntroClip[k] = clips[k];

  t.PowerOnClip[1] = "button";
  t.PowerOnClip[2] = "poweron";
  t.PowerOnClip[3] = "post";
  t.PowerOnClip[4] = "selftest";

  t.StepSound[1] = "step1";
  t.StepSound[2] = "step2";
  t.StepSound[3] = "step3";

  // The speed itself is the index, so slot 0 is padding: speed 3 gives 1000 ms to defend and 670
  // ms to counter.
  t.DefenceTime = {0, 2000, 1500, 1000, 500};
  t.CounterTime = {0, 1000, 830, 670, 500};

  // clang-format off
  t.ScanKey = {vk::kSpace,       vk::Letter('J'), vk::Letter('K'), vk::Letter('L'), vk::Letter('U'), vk::Letter('I'),
               vk::Letter('O'),  vk::Digit(7),    vk::Digit(8),    vk::Digit(9),    0};
  // clang-format on

  for (int n = 1; n <= 9; ++n) t.DigitWord[n] = std::to_string(n);
}

}  // namespace ringcall::trainer
