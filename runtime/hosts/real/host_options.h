#pragma once
// What a player can give a program on the real host at start: the sound
// device's period, from the command line or the environment, and the requests
// for the usage and the version.
#include <optional>
#include <string>
#include <string_view>

namespace ringcall {

// The sound device's period when the player chooses none: the platform's own.
int DefaultPeriodFrames();

struct HostOptions {
  int period_frames = DefaultPeriodFrames();
  bool period_chosen = false;  // given by the player rather than the default
};

// Reads the command line: `--period N` (or `--period=N`), `--version`, and
// `--help` (or `-h`); without a period there, the RINGCALL_PERIOD value
// `env_period` (nullptr when unset). N must be 256, 512, 1024 or 2048. Any
// other argument is an error, and so is a period that is not one of those;
// the error quotes the value given, cut short.
struct ParsedHostOptions {
  HostOptions options;
  bool help = false;     // print the usage and end
  bool version = false;  // print the version and end
  std::string error;     // empty when the options are usable
};
ParsedHostOptions ParseHostOptions(int argc, const char* const* argv, const char* env_period);

// What `program --help` prints: the options every program takes.
std::string Usage(std::string_view program);

}  // namespace ringcall
