/*
 * Turns the stream of sound events into moments of a bout, and from these plays a bout or sums it
 * up. BoutListener::OnTrace steps through the stages in stage_ and calls a hook when a cue is
 * complete; CareerBot's hooks answer by scheduling keys delay_ms_ later. BoutReporter reads the
 * stream on its own, fills one Bout at a time and turns it into a line in Close. Finish has to
 * come last, since it closes an open bout and writes the lines out.
 */
#include "career/career_bot.h"

#include <fstream>
#include <iostream>
#include <string_view>

#include "career/attack_tables.h"
#include "runtime/key_latch.h"

namespace ringcall::career {

namespace {
constexpr std::string_view kAnnouncer = "GCue";

bool IsPunchSound(std::string_view file) {
  for (int type = 1; type <= kPunchCount; ++type) {
    if (PunchOf(type).sound == file) return true;
  }
  return false;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The number of a file named like "7.wav" or "r12.wav" after `prefix`; 0 if it is not one.
int NumberIn(std::string_view file, std::string_view prefix) {
  // The 5 is one digit plus ".wav", so a bare "r.wav" gives 0. For "r12.wav" after "r" the loop
  // sees "12" and builds 1, then 1 * 10 + 2 = 12.
  if (!StartsWith(file, prefix) || file.size() < prefix.size() + 5 || file.substr(file.size() - 4) != ".wav") return 0;
  int n = 0;
  for (char c : file.substr(prefix.size(), file.size() - prefix.size() - 4)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}
}  // namespace

// ---- BoutListener -----------------------------------------------------------

void BoutListener::OnTrace(const TraceEvent& e) {
  using Kind = TraceEvent::Kind;
  // Swings sound on another channel, so they are reported without touching stage_; a punch being
  // followed on the announcer's channel is not lost.
  if (e.kind == Kind::kLoad && e.channel == "GEcho" && StartsWith(e.text, "swing")) {
    OnSwing(e.time);
    return;
  }
  if (e.channel != kAnnouncer) return;
  switch (e.kind) {
    case Kind::kLoad:
      if (e.text == "step.wav") {
        stage_ = Stage::kFootstep;
        side_ = kCentre;  // until a pan says otherwise
        OnFootstep(e.time);
      } else if (stage_ == Stage::kFootstep && IsPunchSound(e.text)) {
        stage_ = Stage::kPunchLoaded;
        sound_ = e.text;
        // Normal pitch until a frequency event says otherwise; without this a punch would inherit
        // the pitch of the one before.
        body_ = false;
      } else if (e.text == "defense.wav") {
        stage_ = Stage::kDefence;
      } else {
        // Any other load on this channel breaks the sequence, so a punch sound counts only when it
        // is the next load after a footstep.
        stage_ = Stage::kIdle;
        if (e.text == "continue.wav") OnRoundBreak(e.time);
      }
      break;
    case Kind::kPan:
      // Only pans between the footstep's load and the punch's count. A pan of 0 is taken as right;
      // the centre remains only when no pan comes.
      if (stage_ == Stage::kFootstep) side_ = e.value < 0 ? kLeftSide : kRightSide;
      break;
    case Kind::kFrequency:
      if (stage_ == Stage::kPunchLoaded) body_ = e.value == kBodyPunchHz;
      break;
    case Kind::kPlayOnce:
      if (stage_ == Stage::kPunchLoaded) {
        // Back to idle before the lookup, so playing the same sound again does not report a second
        // punch.
        stage_ = Stage::kIdle;
        // The punch whose side, sound and pitch these are.
        const int type = PunchHeard(side_, sound_, body_);
        // No punch matches what was heard: no hook is called, and last_type_ keeps the earlier
        // punch.
        if (type == 0) break;
        last_type_ = type;
        OnPunch(type, e.time);
      } else if (stage_ == Stage::kDefence) {
        stage_ = Stage::kIdle;
        OnCounterWindow(e.time);
      }
      break;
    default: break;
  }
}

// Without a host the key is silently dropped.
void BoutListener::PressKey(Tick at, std::int16_t code, std::int16_t mask) {
  if (host_ != nullptr) host_->ScheduleKey(at, KeyDown{code, mask});
}

// A modifier other than Shift is sent as Ctrl. Both key events carry the same tick and the same
// mask.
void BoutListener::Press(Tick at, const Chord& chord) {
  PressKey(at, chord.modifier == mask::kShift ? vk::kShift : vk::kCtrl, chord.modifier);
  PressKey(at, chord.key, chord.modifier);
}

// ---- CareerBot --------------------------------------------------------------

CareerBot::CareerBot(const BotOptions& options)
    : skill_(options.skill),
      counter_skill_(options.counter_skill < 0 ? options.skill : options.counter_skill),
      delay_ms_(options.delay_ms),
      // Its own generator, so that the program's draws stay as they are.
      random_(options.seed * 0x9e3779b97f4a7c15ULL + 0xb07) {}

// One draw decides between the right chord and a wrong one; a wrong one costs a second draw. With
// a skill of 0 or less, Chance fails without drawing.
void CareerBot::OnPunch(int type, Tick at) {
  const Chord right = PunchOf(type).defence;
  if (Chance(skill_)) {
    Press(at + delay_ms_, right);
    return;
  }
  // A wrong chord: the defence of another punch that does not defend this one.
  std::vector<Chord> wrong;
  // Punches can share a defence, so each chord is collected once; otherwise a shared one would be
  // picked more often.
  for (int t = 1; t <= kPunchCount; ++t) {
    const Chord c = PunchOf(t).defence;
    if (c == right) continue;
    bool seen = false;
    for (const Chord& w : wrong) seen = seen || w == c;
    if (!seen) wrong.push_back(c);
  }
  // The draw counts from 1, so a 1 picks index 0. The table must hold at least one defence other
  // than the right one, or there is nothing to pick.
  const int pick = random_.RandomInt(static_cast<int>(wrong.size())) - 1;
  Press(at + delay_ms_, wrong[static_cast<std::size_t>(pick)]);
}

void CareerBot::OnCounterWindow(Tick at) {
  // The counter belongs to the punch heard last, so before the first punch there is nothing to
  // answer and no draw is made.
  if (last_type() == 0 || !Chance(counter_skill_)) return;
  Press(at + delay_ms_, PunchOf(last_type()).counter);
}

void CareerBot::OnRoundBreak(Tick at) { PressKey(at + delay_ms_, vk::kSpace, 0); }

// ---- BoutReporter -----------------------------------------------------------

BoutReporter::BoutReporter(const Ruleset& rules, std::string path) : rules_(rules), path_(std::move(path)) {}

void BoutReporter::OnTrace(const TraceEvent& e) {
  if (e.kind != TraceEvent::Kind::kLoad || e.channel != kAnnouncer) return;
  const std::string_view file = e.text;
  if (file == "ladiesandgentlemen.wav") {
    // A new opening announcement while a bout is still open means that the old one never reached
    // its result.
    if (bout_) Close("unfinished", "none");
    bout_ = std::make_unique<Bout>();
    return;
  }
  if (!bout_) return;
  // Close destroys the Bout behind this reference, so b must not be used after a call to it.
  Bout& b = *bout_;
  // Only the first number after "bout.wav" is the level: "bout.wav" then "3.wav" gives 3, and
  // later bare numbers are ignored.
  if (b.awaiting_level && NumberIn(file, "") > 0) {
    b.level = NumberIn(file, "");
    b.awaiting_level = false;
  } else if (file == "bout.wav" && b.level == 0) {
    b.awaiting_level = true;
  } else if (file == "thechampionshipbout.wav" && b.level == 0) {
    b.level = rules_.championship;
  } else if (NumberIn(file, "r") > 0) {
    // Each round number overwrites the last, so the line shows the latest round announced.
    b.rounds = NumberIn(file, "r");
  } else if (StartsWith(file, "hm")) {
    ++b.hits;
  } else if (StartsWith(file, "hh")) {
    ++b.landed;
  } else if (file == kCountWords[10]) {
    // Only noted here; the bout stays open until the title announcement tells who won.
    b.knockout = true;
  } else if (file == "andstill.wav" || file == rules_.championship_sounds.titleholder_keeps) {
    // The titleholder keeps the title.
    Close(b.knockout ? "knockout" : "distance", rules_.player_holds_title ? "won" : "lost");
  } else if (file == "andnew.wav" || file == rules_.championship_sounds.challenger_takes) {
    // The title changes hands, so a player who held it has lost and a challenging player has won.
    Close(b.knockout ? "knockout" : "distance", rules_.player_holds_title ? "lost" : "won");
  }
}

void BoutReporter::Close(const char* end, const char* result) {
  const Bout& b = *bout_;
  // A level that was never heard stays 0 and would pick no valid entry, so its damage is reported
  // as 0. Otherwise 4 hits at 5 each give damage=20.
  const int per_hit =
      b.level >= 1 && b.level <= rules_.championship ? rules_.hit_damage[static_cast<std::size_t>(b.level)] : 0;
  lines_.push_back("game=" + std::string(rules_.program) + " level=" + std::to_string(b.level) +
                   " rounds=" + std::to_string(b.rounds) + " end=" + end + " result=" + result +
                   " landed=" + std::to_string(b.landed) + " hits=" + std::to_string(b.hits) +
                   " damage=" + std::to_string(b.hits * per_hit));
  bout_.reset();
}

void BoutReporter::Finish() {
  if (bout_) Close("unfinished", "none");
  // With no path the lines are still kept for lines().
  if (path_.empty()) return;
  if (path_ == "-") {
    for (const std::string& line : lines_) std::cerr << line << '\n';
    return;
  }
  std::ofstream out(path_);
  for (const std::string& line : lines_) out << line << '\n';
  // Closing flushes the buffer, so the test below also catches a write that fails only at the end.
  out.close();
  if (!out) std::cerr << "simulate: cannot write report " << path_ << '\n';
}

// ---- Factories --------------------------------------------------------------

namespace {
std::vector<std::unique_ptr<SimulationAgent>> AgentsFor(const Ruleset& rules, const BotOptions& options) {
  std::vector<std::unique_ptr<SimulationAgent>> agents;
  if (options.enabled) agents.push_back(std::make_unique<CareerBot>(options));
  // The reporter keeps a reference to the rules, not a copy, so they must outlive it.
  if (!options.report.empty()) agents.push_back(std::make_unique<BoutReporter>(rules, options.report));
  return agents;
}
}  // namespace

std::vector<std::unique_ptr<SimulationAgent>> KorluAgents(const BotOptions& options) {
  return AgentsFor(KorluRules(), options);
}
std::vector<std::unique_ptr<SimulationAgent>> VennorAgents(const BotOptions& options) {
  return AgentsFor(VennorRules(), options);
}

}  // namespace ringcall::career
