#pragma once
// What the simulator asks of the bots that play by ear: the career bot of
// korlu and vennor and the trainer's drill bot. The runtime knows nothing of
// them; `simulate` fills this from its command line.
#include <cstdint>
#include <string>

namespace ringcall {

struct BotOptions {
  bool enabled = false;       // --bot given
  double skill = 0;           // --bot SKILL: probability of the right defence
  double counter_skill = -1;  // --bot-counter SKILL; negative: as `skill`
  int delay_ms = 80;          // --bot-delay MS: reaction after the punch starts
  std::string report;         // --report FILE, "-" for stderr; empty: none
  std::uint64_t seed = 1;     // the run's seed, for the bot's own draws
};

}  // namespace ringcall
