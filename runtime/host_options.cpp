/*
 * Settles the sound device's period from the arguments or, failing those, the environment value.
 * The scan only remembers the text of the last period given; it is checked once afterwards, and a
 * bad value ends in an error, not in the default.
 */
#include "runtime/host_options.h"

#include <string_view>

namespace ringcall {

namespace {

bool AllowedPeriod(std::string_view text, int& frames) {
  for (const int allowed : {256, 512, 1024, 2048}) {
    // Compared as text, so "0256" or "256 " is refused; `frames` changes only on a match.
    if (text == std::to_string(allowed)) {
      frames = allowed;
      return true;
    }
  }
  return false;
}

std::string PeriodError(std::string_view where, std::string_view value) {
  return std::string(where) + " \"" + std::string(value) +
         "\" is not a period the sound device can use: choose 256, 512, 1024 or 2048 frames";
}

}  // namespace

ParsedHostOptions ParseHostOptions(int argc, const char* const* argv, const char* env_period) {
  ParsedHostOptions parsed;
  std::optional<std::string> from_command_line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--period") {
      if (i + 1 >= argc) {
        parsed.error = "--period needs a number of frames: 256, 512, 1024 or 2048";
        return parsed;
      }
      // Steps past the value, so that the loop does not read it as an argument.
      from_command_line = argv[++i];
    } else if (arg.starts_with("--period=")) {
      from_command_line = std::string(arg.substr(9));
    }
  }
  if (from_command_line) {
    if (!AllowedPeriod(*from_command_line, parsed.options.period_frames)) {
      parsed.error = PeriodError("--period", *from_command_line);
      return parsed;
    }
    parsed.options.period_chosen = true;
  } else if (env_period != nullptr && *env_period != '\0') {
    if (!AllowedPeriod(env_period, parsed.options.period_frames)) {
      parsed.error = PeriodError("RINGCALL_PERIOD", env_period);
      return parsed;
    }
    parsed.options.period_chosen = true;
  }
  return parsed;
}

}  // namespace ringcall
