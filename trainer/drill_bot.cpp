/*
 * Follows the trainer's trace as a small state machine and schedules key presses in reply. Prompt
 * loads open and close a round, count the results and open the counter window; on the effect
 * channel a load, a frequency and then pans build up one heard punch, which is answered once its
 * side is known. The type answered last is kept for the counter window that may follow. Finish
 * writes out the tally.
 */
#include "trainer/drill_bot.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "trainer/draxil.h"

namespace ringcall::trainer {

namespace {
constexpr std::string_view kEffect = "GEffect";
constexpr std::string_view kPrompt = "GPrompt";
// Where a sweep leaves the punch: the far end of a side, or the centre's one pan.
constexpr int kLeftEnd = -1000;
constexpr int kRightEnd = 1000;
constexpr int kCentrePan = 1;

// Ctrl wins over Alt, and a mask with neither gives Shift; one modifier key is pressed even when
// the mask holds several.
std::int16_t ModifierKeyOf(std::int16_t mask) {
  if (mask & mask::kCtrl) return vk::kCtrl;
  if (mask & mask::kAlt) return vk::kAlt;
  return vk::kShift;
}
}  // namespace

DrillBot::DrillBot(const BotOptions& options)
    : options_(options), random_(options.seed * 0x2545f4914f6cdd1dULL + 0x9e3779b97f4a7c15ULL) {}

bool DrillBot::Draw(double probability) { return static_cast<double>(random_.RandomUnit()) < probability; }

// The trainer's key handler keeps just the latest key and mask, so the chord's own key is
// scheduled second.
void DrillBot::Press(Tick at, std::int16_t key, std::int16_t mask) {
  host_->ScheduleKey(at, KeyDown{ModifierKeyOf(mask), mask});
  host_->ScheduleKey(at, KeyDown{key, mask});
}

void DrillBot::OnTrace(const TraceEvent& e) {
  using Kind = TraceEvent::Kind;
  if (e.kind == Kind::kLoad && e.channel == kPrompt) {
    // A round runs from its call to defend until the trainer asks for more
    // (or the player goes back to the punch scan).
    if (e.text == "defendyourself.wav") in_drill_ = true;
    if (e.text == "morepunches.wav" || e.text == "punchscan.wav") in_drill_ = false;
    if (!in_drill_) return;
    if (e.text == "block.wav" || e.text == "misshead.wav") ++tally_.good_defences;
    if (e.text == "hit.wav") ++tally_.hits;
    if (e.text == "tweak.wav" || e.text == "poke.wav") ++tally_.landed;
    // The trainer clears its latched chord just before loading this prompt, so a press timed from
    // here is not wiped with the defence chord.
    if (e.text == "defense.wav" && last_type_ != 0) {
      // The counter window is open.
      const double skill = options_.counter_skill >= 0 ? options_.counter_skill : options_.skill;
      if (options_.enabled && Draw(skill)) {
        ++tally_.counter_chords;
        const career::Chord counter = career::PunchOf(last_type_).counter;
        Press(e.time + options_.delay_ms, counter.key, counter.modifier);
      }
      // Cleared whether or not the draw succeeded, so one punch gets at most one counter.
      last_type_ = 0;
    }
    return;
  }
  if (!in_drill_ || e.channel != kEffect) return;
  if (e.kind == Kind::kLoad) {
    // The swing is panned on this same channel, so each load first drops the punch heard before
    // it.
    heard_.reset();
    bool punch = false;
    for (int type = 1; type <= career::kPunchCount; ++type) punch = punch || career::PunchOf(type).sound == e.text;
    if (punch) heard_ = Heard{e.time, std::string(e.text), 0, 0};
    return;
  }
  if (!heard_) return;
  if (e.kind == Kind::kFrequency) heard_->pitch = e.value;
  if (e.kind == Kind::kPan) OnPan(e);
}

void DrillBot::OnPan(const TraceEvent& e) {
  ++heard_->pans;
  std::int16_t side = 0;
  if (e.value == kLeftEnd) side = career::kLeftSide;
  if (e.value == kRightEnd) side = career::kRightSide;
  // A side punch is swept in from the far side; only a punch from the centre
  // is set straight to the centre.
  if (e.value == kCentrePan && heard_->pans == 1) side = career::kCentre;
  // A pan on the way to an end settles nothing; the punch stays open for the next one.
  if (side == 0) return;
  const int type = career::PunchHeard(side, heard_->sound, heard_->pitch == career::kBodyPunchHz);
  // Answer reads the start time from heard_, so the reset must come after it.
  if (type != 0) Answer(type);
  heard_.reset();
}

void DrillBot::Answer(int type) {
  ++tally_.punches;
  last_type_ = type;
  // The punch is already counted as heard. A disabled bot spends no random draw here.
  if (options_.enabled && Draw(options_.skill)) {
    ++tally_.defence_chords;
    const career::Chord defence = career::PunchOf(type).defence;
    // Timed from the load of the sound, not from the pan that settled the side: loaded at 12000
    // with a delay of 300, the chord is due at 12300.
    Press(heard_->start + options_.delay_ms, defence.key, defence.modifier);
  }
}

void DrillBot::Finish() {
  if (options_.report.empty()) return;
  std::ostringstream text;
  text << "draxil drill bot: skill " << options_.skill << ", delay " << options_.delay_ms << " ms\n"
       << "punches heard " << tally_.punches << '\n'
       << "defence chords pressed " << tally_.defence_chords << '\n'
       << "good defences " << tally_.good_defences << '\n'
       << "counter chords pressed " << tally_.counter_chords << '\n'
       << "counters that hit " << tally_.hits << '\n'
       << "punches that landed " << tally_.landed << '\n';
  if (options_.report == "-") {
    std::cerr << text.str();
    return;
  }
  std::ofstream out(options_.report);
  out << text.str();
  // A file that could not be opened leaves the stream failed, so this test after the write reports
  // that too.
  if (!out) std::cerr << "draxil drill bot: cannot write report " << options_.report << '\n';
}

// The bot is added even when disabled: it then presses nothing but still listens, counts and
// reports.
std::vector<std::unique_ptr<SimulationAgent>> MakeDraxilAgents(const BotOptions& options) {
  std::vector<std::unique_ptr<SimulationAgent>> agents;
  agents.push_back(std::make_unique<DrillBot>(options));
  return agents;
}

}  // namespace ringcall::trainer
