/*
 * Checks how written key chords and scripts are parsed, without running a program: first the
 * key-downs of single chords, then the times, triggers and pauses of whole scripts, and the lines
 * refused.
 */
#include "runtime/hosts/virtual/key_script.h"

#include <gtest/gtest.h>

namespace ringcall {
namespace {

TEST(KeyChord, ModifiersAccumulateInTheOrderWritten) {
  const struct {
    const char* chord;
    // Each modifier is a key-down of its own, its mask already holding its own bit: shift+alt+l
    // gives 1, then 1 + 4 = 5, and l keeps 5.
    std::vector<KeyDown> downs;
  } cases[] = {
      {"ctrl+x", {{17, 2}, {88, 2}}},
      {"shift+alt+l", {{16, 1}, {18, 5}, {76, 5}}},
      {"vk88/2", {{88, 2}}},
      {"shift", {{16, 1}}},
      {"kp5", {{101, 0}}},
      {"esc", {{27, 0}}},
      {"7", {{55, 0}}},
      {"f1", {{112, 0}}},
      {"shift+f12", {{16, 1}, {123, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseKeyChord(c.chord), c.downs) << c.chord;
}

TEST(KeyScript, TimesTriggersAndErrors) {
  const KeyScript s = ParseKeyScript(
      "# comment\n"
      "1500 esc\n"
      "+200 ctrl+x\n"
      "on load options.wav +300 down\n"
      "once on load savedgame.wav r\n");
  // Three keys from two timed lines: ctrl+x yields two, ctrl at 1500 + 200 = 1700. The "on load"
  // lines go to triggers instead.
  ASSERT_EQ(s.keys.size(), 3u);
  EXPECT_EQ(s.keys[0].at, 1500);
  EXPECT_EQ(s.keys[1].at, 1700);
  EXPECT_EQ(s.keys[2].key, (KeyDown{88, 2}));
  ASSERT_EQ(s.triggers.size(), 2u);
  EXPECT_EQ(s.triggers[0].delay, 300);
  EXPECT_FALSE(s.triggers[0].once);
  EXPECT_TRUE(s.triggers[1].once);

  // A pause is one pause key with its length; the next line counts from its start.
  const KeyScript p = ParseKeyScript("1000 pause 2500\n+10 esc\n");
  ASSERT_EQ(p.keys.size(), 2u);
  EXPECT_EQ(p.keys[0].at, 1000);
  EXPECT_EQ(p.keys[0].key, (KeyDown{113, 0}));
  EXPECT_EQ(p.keys[0].pause_ms, 2500);
  EXPECT_EQ(p.keys[1].at, 1010);
  EXPECT_EQ(p.keys[1].pause_ms, 0);

  // Several are near misses of forms accepted above, such as vk88 without its mask or f13 just
  // past f12.
  for (const char* bad : {"x esc", "100 nokey", "100 x+ctrl", "on load", "once 100 esc", "100 vk88", "100 f13",
                          "100 f0", "100 pause", "100 pause 0", "100 pause x", "100 esc 300"}) {
    EXPECT_THROW(ParseKeyScript(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace ringcall
