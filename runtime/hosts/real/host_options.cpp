/*
 * Turns the command line and the environment's period into options, requests or one error message,
 * and words the usage text. The scan notes requests and the last period text as it goes; the
 * period is checked only when the scan found no error. Parsing prints nothing and leaves acting on
 * the result to the caller.
 */
#include "runtime/hosts/real/host_options.h"

#include "runtime/platform/platform.h"
#include "runtime/quoted_value.h"

namespace ringcall {

int DefaultPeriodFrames() { return platform::kTraits.default_period_frames; }

namespace {

bool AllowedPeriod(std::string_view text, int& frames) {
  for (const int allowed : {256, 512, 1024, 2048}) {
    if (text == std::to_string(allowed)) {
      frames = allowed;
      return true;
    }
  }
  return false;
}

// QuotedValue prepares the player's text for the message, here and for unknown arguments below.
std::string PeriodError(std::string_view where, std::string_view value) {
  return std::string(where) + " " + QuotedValue(value) +
         " is not a period the sound device can use: choose 256, 512, 1024 or 2048 frames";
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
      // Whatever follows is taken as the value: "--period --help" asks for no help and fails as a
      // bad period.
      from_command_line = argv[++i];
    } else if (arg.starts_with("--period=")) {
      // Skips the 9 characters of "--period=". With nothing after them the text is empty but still
      // counts as given, so it is refused and the environment is not consulted.
      from_command_line = std::string(arg.substr(9));
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--version") {
      // Only the first bad argument is reported. The scan goes on after it, so a later --help is
      // still noted, and the caller can answer that before looking at the error.
      parsed.version = true;
    } else if (parsed.error.empty()) {
      parsed.error = (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + QuotedValue(arg) +
                     "; the options are --period N, --version and --help";
    }
  }
  if (!parsed.error.empty()) return parsed;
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

std::string Usage(std::string_view program) {
  const std::string name(program);
  return "Usage: " + name +
         " [--period N]\n"
         "  --period N   the sound device's period in frames: 256, 512, 1024 or 2048\n"
         "               (" +
         std::to_string(DefaultPeriodFrames()) +
         " unless chosen); a longer one helps where the sound drops out.\n"
         "               The environment variable RINGCALL_PERIOD does the same.\n"
         "  --version    print the version and end\n"
         "  --help       print this help and end\n";
}

}  // namespace ringcall
