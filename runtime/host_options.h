#pragma once
// What a player can choose for the real host at start: the sound device's
// period, from the command line or the environment.
#include <optional>
#include <string>

namespace ringcall {

inline constexpr int kDefaultPeriodFrames = 256;

struct HostOptions {
  int period_frames = kDefaultPeriodFrames;
  bool period_chosen = false;  // given by the player rather than the default
};

// Reads `--period N` (or `--period=N`) from the arguments, else the
// RINGCALL_PERIOD value `env_period` (nullptr when unset). N must be 256,
// 512, 1024 or 2048. Other arguments are left alone. Returns the reason when
// a value is not one of those.
struct ParsedHostOptions {
  HostOptions options;
  std::string error;  // empty when the options are usable
};
ParsedHostOptions ParseHostOptions(int argc, const char* const* argv, const char* env_period);

}  // namespace ringcall
