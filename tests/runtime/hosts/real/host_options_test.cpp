// The sound device's period as a player chooses it: command line first, then
// the environment, else the default.
#include "runtime/hosts/real/host_options.h"

#include <gtest/gtest.h>

#include <string>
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
    {"--version beside it", {"--version", "--period", "256"}, nullptr, 256, true, ""},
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

// A value echoed in a report is printed, shown and spoken: however long it
// is and whatever bytes it holds, it comes out as a short phrase of valid UTF-8.
TEST(ParseHostOptions, EchoedValuesAreCutAndMadeValidText) {
  const std::string long_value(100'000, '7');
  const std::string long_quoted = "\"" + std::string(24, '7') + "...\"";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* env;
    std::string quoted;  // how the report quotes the value
  };
  const Case cases[] = {
      {"a long option value", {"--period", long_value}, nullptr, long_quoted},
      {"a long value after an equals sign", {"--period=" + long_value}, nullptr, long_quoted},
      {"a long variable", {}, long_value.c_str(), long_quoted},
      {"bytes that are not UTF-8",
       {"--period=\xff\xfe"
        "12\xc3"},
       nullptr,
       "\"??12?\""},
      {"control characters", {}, "1\x1b[2J\n", "\"1?[2J?\""},
      {"valid UTF-8 is kept", {"--period=\xc3\xa9t\xc3\xa9"}, nullptr, "\"\xc3\xa9t\xc3\xa9\""},
      {"cut between characters, never inside one",
       {"--period=" + std::string(23, 'a') + "\xc3\xa9\xc3\xa9"},
       nullptr,
       "\"" + std::string(23, 'a') + "\xc3\xa9...\""},
      {"an unknown option", {"--" + long_value}, nullptr, "\"--" + std::string(22, '7') + "...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const char*> argv = {"korlu"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    const ParsedHostOptions parsed = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), c.env);
    EXPECT_NE(parsed.error.find(" " + c.quoted), std::string::npos) << parsed.error;
    EXPECT_LT(parsed.error.size(), 200u);
  }
}

// --help and --version are requests, not errors; anything else the programs
// do not take is an error naming it, so that a mistyped option is never
// silently ignored.
TEST(ParseHostOptions, HelpVersionAndArgumentsNotTaken) {
  struct Case {
    std::vector<const char*> args;
    bool help, version;
    const char* error;  // a part of the error; "" for none
  };
  const Case cases[] = {
      {{"--help"}, true, false, ""},
      {{"-h"}, true, false, ""},
      {{"--version"}, false, true, ""},
      {{"--period", "512", "--help"}, true, false, ""},
      {{"--perod", "512"},
       false,
       false,
       "unknown option \"--perod\"; the options are --period N, --version and --help"},
      {{"-x"}, false, false, "unknown option \"-x\""},
      {{"korlu.com"}, false, false, "unexpected argument \"korlu.com\""},
      {{"--help", "--nonsense"}, true, false, "unknown option \"--nonsense\""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"korlu"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(argv.back());
    const ParsedHostOptions parsed = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), nullptr);
    EXPECT_EQ(parsed.help, c.help);
    EXPECT_EQ(parsed.version, c.version);
    if (*c.error == '\0') {
      EXPECT_EQ(parsed.error, "");
    } else {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
  }
}

}  // namespace
}  // namespace ringcall
