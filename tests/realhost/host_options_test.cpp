// The sound device's period as a player chooses it: command line first, then
// the environment, else the default.
#include "runtime/host_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace ringcall {
namespace {

struct OptionCase {
  const char* what;
  std::vector<const char*> args;  // after the program's name
  const char* env;                // RINGCALL_PERIOD; nullptr: unset
  int period;                     // expected when usable
  bool chosen;
  const char* error_names;  // "" when usable; else a word the reason must hold
};

const OptionCase kCases[] = {
    {"nothing given: 256", {}, nullptr, 256, false, ""},
    {"empty variable counts as unset", {}, "", 256, false, ""},
    {"option with a separate value", {"--period", "1024"}, nullptr, 1024, true, ""},
    {"option with an equals sign", {"--period=2048"}, nullptr, 2048, true, ""},
    {"variable", {}, "512", 512, true, ""},
    {"the option wins over the variable", {"--period", "512"}, "2048", 512, true, ""},
    {"other arguments are left alone", {"--version", "--period", "256"}, nullptr, 256, true, ""},
    {"a period not offered", {"--period", "300"}, nullptr, 0, false, "300"},
    {"not a number", {"--period=fast"}, nullptr, 0, false, "fast"},
    {"a bad variable is named", {}, "4096", 0, false, "RINGCALL_PERIOD"},
    {"option without a value", {"--period"}, nullptr, 0, false, "needs"},
};

TEST(ParseHostOptions, PeriodFromCommandLineOrEnvironment) {
  for (const OptionCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<const char*> argv = {"korlu"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ParsedHostOptions parsed = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), c.env);
    if (*c.error_names != '\0') {
      EXPECT_NE(parsed.error.find(c.error_names), std::string::npos) << parsed.error;
      EXPECT_NE(parsed.error.find("256, 512, 1024 or 2048"), std::string::npos) << parsed.error;
      continue;
    }
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.period_frames, c.period);
    EXPECT_EQ(parsed.options.period_chosen, c.chosen);
  }
}

}  // namespace
}  // namespace ringcall
