// The result announcements, the level changes, the conquest and the options menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "career/save_file.h"
#include "tests/career/bout_harness.h"

namespace ringcall::testing {
namespace {

using TK = TraceEvent::Kind;

// Ends a bout at `level` as `EndBout` does, won or lost, by knockout in round 3
// or at the last bell; then runs the result. Returns the time the result began.
struct Outcome {
  std::int16_t level;
  bool won;
  bool distance = false;
  std::int16_t minutes = 1;  // vennor's round length
};

void EndAndAnnounce(BoutHarness& h, const Outcome& o, Tick* result_start, std::int16_t* lost_bout = nullptr,
                    std::int16_t* level_after = nullptr) {
  h.Prepare(o.level);
  h->GRoundMinutes = o.minutes;
  h->GRound = o.distance ? 13 : 3;
  const std::int16_t thr = h->KnockoutThreshold[static_cast<std::size_t>(o.level)];
  if (o.won) {
    h->GLanded = thr;
  } else {
    h->GDamage = thr;
  }
  h.EndBout();
  *result_start = h.Now();
  h.BoutResult();
  if (lost_bout != nullptr) *lost_bout = h->GLostBout;
  if (level_after != nullptr) *level_after = h->GLevel;
}

// The loads into `channel` at or after `from` (a time), up to the options prompt.
std::vector<std::string> LoadsFrom(const SimRun& run, std::string_view channel, Tick from) {
  std::vector<std::string> out;
  for (const Event& e : run.events) {
    if (e.time < from || e.kind != TK::kLoad || (!channel.empty() && e.channel != channel)) continue;
    if (e.text == "options.wav") break;
    out.push_back(e.text);
  }
  return out;
}

Tick TimeOf(const SimRun& run, std::string_view file, std::string_view channel = "GCue", Tick from = 0) {
  for (const Event& e : run.events) {
    if (e.time >= from && e.IsLoad(channel, file)) return e.time;
  }
  ADD_FAILURE() << file << " never loaded into " << channel;
  return -1;
}

// Entry 3 of the menu (go on without saving): Down, Down, Enter.
constexpr const char* kContinueWithoutSaving =
    "once on load sc.wav +250 down\nonce on load sx.wav +250 down\nonce on load cws.wav +250 enter\n";

TEST(BoutResult, AnnouncementsAndLevelChanges) {
  const struct {
    const char* game;
    Outcome outcome;
    std::vector<std::string> cue;     // the announcer
    std::vector<std::string> others;  // what GBell, GVoice and the cheer pairs play
    std::int16_t lost_bout, next_level;
    Tick first_word_after;  // after the result's start: 2010 ms (and a tick) after the last bell
  } cases[] = {
      // clang-format off
      {"korlu", {1, false}, {"thewinner.wav", "andstill.wav", "thechampionof.wav", "level.wav", "1.wav", "scarecrow.wav"},
       {"GCheerRight cheer4.wav", "GCheerLeft cheer4.wav"}, 1, 1, 0},
      {"korlu", {2, false}, {"thewinner.wav", "andstill.wav", "thechampionof.wav", "level.wav", "2.wav", "fivepack.wav"},
       {"GCheerRight cheer4.wav", "GCheerLeft cheer4.wav"}, 1, 1, 0},
      {"korlu", {6, false, true}, {"thewinner.wav", "andstill.wav", "thechampionof.wav", "level.wav", "6.wav", "blackjack.wav"},
       {"GCheerRight cheer4.wav", "GCheerLeft cheer4.wav"}, 1, 4, 2011},
      {"korlu", {9, false}, {"lsc9core.wav"}, {"GCheerRight cheer4.wav", "GCheerLeft cheer4.wav"}, 1, 7, 0},
      {"korlu", {4, true}, {"thewinner.wav", "andnew.wav", "championof.wav", "level.wav", "4.wav", "dane.wav"},
       {"GBell cheer3.wav"}, 0, 5, 0},
      {"vennor", {3, true}, {"thewinner.wav", "andstill.wav", "thechampionof.wav", "level.wav", "3.wav", "dangerous.wav"},
       {"GCheerRight cheer3.wav", "GCheerLeft cheer3.wav"}, 0, 4, 0},
      {"vennor", {7, true, true}, {"thewinner.wav", "andstill.wav", "thechampionof.wav", "level.wav", "7.wav", "dangerous.wav"},
       {"GCheerRight cheer3.wav", "GCheerLeft cheer3.wav"}, 0, 8, 2011},
      {"vennor", {4, false}, {"thewinner.wav", "andnew.wav", "championof.wav", "level.wav", "4.wav", "bronto.wav"},
       {"GBell cheer4.wav", "GVoice laugh04.wav"}, 1, 2, 0},
      {"vennor", {8, false}, {"wnc8core.wav"}, {"GBell cheer4.wav", "GVoice laugh08.wav"}, 1, 6, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.outcome.level) +
                 (c.outcome.won ? " won" : " lost") + (c.outcome.distance ? " at the last bell" : ""));
    CareerFixture fixture(c.game);
    Tick start = 0;
    std::int16_t lost = -1, level = -1;
    const SimRun run = RunBout(
        fixture, [&](BoutHarness& h) { EndAndAnnounce(h, c.outcome, &start, &lost, &level); }, kContinueWithoutSaving);
    EXPECT_EQ(LoadsFrom(run, "GCue", start), c.cue);
    std::vector<std::string> others;
    for (const Event& e : run.events) {
      if (e.time < start || e.kind != TK::kLoad) continue;
      if (e.channel == "GBell" && e.text == "bell.wav") break;  // the menu
      if (e.channel == "GBell" || e.channel == "GVoice" || e.channel.find("GCheer") == 0) {
        others.push_back(e.channel + " " + e.text);
      }
    }
    EXPECT_EQ(others, c.others);
    EXPECT_EQ(TimeOf(run, c.cue[0], "GCue", start), start + c.first_word_after);
    EXPECT_EQ(lost, c.lost_bout);
    EXPECT_EQ(level, c.next_level);
    // The end crowd fades out in ten steps before the menu.
    EXPECT_TRUE(run.FindLoad("options.wav"));
  }
}

// The level number and the names are held for their times, not played out.
TEST(BoutResult, HeldNumbersAndNames) {
  const struct {
    const char* game;
    Outcome outcome;
    const char* held;
    int ms;
    const char* next;
  } cases[] = {
      {"korlu", {2, false}, "2.wav", 1840, "fivepack.wav"},
      {"korlu", {4, true}, "4.wav", 2190, "dane.wav"},
      {"korlu", {7, false}, "rhino.wav", 1750, nullptr},
      {"vennor", {4, false}, "bronto.wav", 1500, nullptr},
      {"vennor", {6, false}, "rhino.wav", 2000, nullptr},
      {"vennor", {5, true}, "dangerous.wav", 2500, nullptr},
      {"vennor", {8, true}, "lsc8dangerous.wav", 16000, "dangerous.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " " + c.held);
    CareerFixture fixture(c.game);
    Tick start = 0;
    const SimRun run = RunBout(
        fixture, [&](BoutHarness& h) { EndAndAnnounce(h, c.outcome, &start); },
        c.outcome.level == 8 ? "on load vennorconquered.wav +10 r" : kContinueWithoutSaving);
    const Tick held = TimeOf(run, c.held, "GCue", start);
    // What follows the held sound, on any channel.
    const auto next = run.Find([&](const Event& e) { return e.time > held && e.kind == TK::kLoad; });
    ASSERT_TRUE(next);
    EXPECT_EQ(run.events[*next].time, held + c.ms + 1);
    if (c.next != nullptr) {
      EXPECT_EQ(run.events[*next].text, c.next);
    }
  }
}

TEST(BoutResult, ConquestAfterAWonChampionship) {
  const struct {
    const char* game;
    const char* keys;
    bool ends;  // Q ends the program; R returns to the title
  } cases[] = {
      {"korlu", "on load conquered.wav +100 a\non load conquered.wav +150 q", true},
      {"korlu", "on load conquered.wav +100 space\non load conquered.wav +5000 r", false},
      {"vennor", "on load vennorconquered.wav +3000 r", false},
      {"vennor", "on load endsong.wav +50 esc\non load vennorconquered.wav +50 q", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " " + c.keys);
    CareerFixture fixture(c.game);
    const bool korlu = std::string(c.game) == "korlu";
    const std::int16_t championship = korlu ? 9 : 8;
    Tick start = 0;
    std::int16_t level = -1;
    const SimRun run = RunBout(
        fixture,
        [&](BoutHarness& h) {
          EndAndAnnounce(h, {championship, true}, &start, nullptr, &level);
        },
        c.keys);
    const std::vector<std::string> cue = LoadsFrom(run, "GCue", start);
    const std::string conquered = korlu ? "conquered.wav" : "vennorconquered.wav";
    EXPECT_EQ(cue, korlu ? (std::vector<std::string>{"wnc9dangerous.wav", "endsong.wav", conquered})
                         : (std::vector<std::string>{"lsc8dangerous.wav", "dangerous.wav", "endsong.wav", conquered}));
    // No options menu after a won championship.
    EXPECT_FALSE(run.FindLoad("options.wav"));
    // Four seconds, then the crowd fades in 30 steps before the song.
    const Tick song = TimeOf(run, "endsong.wav", "GCue", start);
    std::vector<int> volumes;
    for (const Event& e : run.events) {
      if (e.time < song && e.Is(TK::kVolume, "GArena") && e.time > start + 4000) volumes.push_back(e.value);
    }
    ASSERT_EQ(volumes.size(), 30u);
    EXPECT_EQ(volumes.front(), -50);
    EXPECT_EQ(volumes.back(), -2950);
    const Tick prompt = TimeOf(run, conquered, "GCue", start);
    EXPECT_EQ(prompt, song + (std::string(c.keys).find("esc") != std::string::npos ? 50 : kTone));
    if (c.ends) {
      EXPECT_EQ(run.events.back().kind, TK::kEnd);
      EXPECT_EQ(level, -1);  // the program ended inside the result
    } else {
      // R: the level stays at the championship, and the pass's increment ends the career.
      EXPECT_EQ(level, championship + 1);
    }
  }
}

// Walks the menu: after each entry's name (250 ms after it is loaded, once it
// has played) presses the next key of its list.
class MenuWalker : public SimulationAgent {
 public:
  explicit MenuWalker(std::vector<const char*> keys) : keys_(std::move(keys)) {}
  void OnTrace(const TraceEvent& e) override {
    static const std::set<std::string_view> kNames{"sc.wav", "sx.wav", "cws.wav", "xws.wav", "rps.wav", "rl1.wav"};
    if (e.kind != TraceEvent::Kind::kLoad || e.channel != "GCue" || !kNames.count(e.text)) return;
    if (next_ >= keys_.size()) return;
    for (const KeyDown& k : ParseKeyChord(keys_[next_++])) host_->ScheduleKey(e.time + 250, k);
  }

 private:
  std::vector<const char*> keys_;
  std::size_t next_ = 0;
};

TEST(OptionsMenu, NavigationWrapsAndEnterCarriesOutTheEntry) {
  const struct {
    const char* name;
    const char* prompt_keys;             // key script during the lead-in and the prompt
    std::vector<const char*> walk;       // one key after each entry's name
    std::vector<std::string> announced;  // the entry names, in order
    std::int16_t choice;
  } cases[] = {
      // clang-format off
      {"enter during the lead-in", "on load introduction.wav +100 enter", {}, {"sc.wav"}, 1},
      {"enter during the prompt", "on load options.wav +100 enter", {}, {"sc.wav"}, 1},
      {"up during the prompt", "on load options.wav +100 up", {"enter"}, {"rl1.wav"}, 6},
      {"down during the prompt", "on load options.wav +100 down", {"down", "enter"}, {"sx.wav", "cws.wav"}, 3},
      {"up from entry 1 wraps to 6, down from 6 to 1", "",
       {"up", "down", "down", "up", "down", "down", "enter"},
       {"sc.wav", "rl1.wav", "sc.wav", "sx.wav", "sc.wav", "sx.wav", "cws.wav"}, 3},
      {"other keys are ignored", "on load sc.wav +300 a\non load sc.wav +600 space\non load sc.wav +900 enter", {},
       {"sc.wav"}, 1},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CareerFixture fixture("korlu");
    MenuWalker walker(c.walk);
    std::int16_t choice = -1;
    const SimRun run = RunBout(fixture,
                               [&](BoutHarness& h) {
                                 h.Prepare(3);
                                 h->GLostBout = 0;
                                 h.OptionsMenu();
                                 choice = h->GMenuChoice;
                               },
                               c.prompt_keys, 600000, 1, {&walker});
    std::vector<std::string> announced;
    for (const std::string& s : run.Loads("GCue")) {
      if (s != "options.wav") announced.push_back(s);
    }
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(choice, c.choice);
    // Each name follows the bell; the menu music stops once the entry is carried out.
    EXPECT_EQ(run.Loads("GBell").size(), c.announced.size());
    EXPECT_EQ(run.Loads("GArena"), std::vector<std::string>{"introduction.wav"});
    EXPECT_TRUE(run.Find([](const Event& e) { return e.Is(TK::kStop, "GArena"); }));
  }
  // Enter during the lead-in: entry 1 at once, the prompt, the bell and the name cut off.
  CareerFixture fixture("korlu");
  const SimRun run = RunBout(
      fixture,
      [&](BoutHarness& h) {
        h.Prepare(3);
        h.OptionsMenu();
      },
      "on load introduction.wav +100 enter");
  const Tick music = TimeOf(run, "introduction.wav", "GArena");
  EXPECT_EQ(TimeOf(run, "options.wav"), music + 100);
  EXPECT_EQ(TimeOf(run, "sc.wav"), music + 100);
  EXPECT_EQ(fixture.ReadSave(), " 4 \r\n");
}

TEST(OptionsMenu, EveryEntry) {
  const auto korlu = [](std::int16_t level) { return career::SaveFileText(career::KorluRules(), {level, 0}); };
  const auto vennor = [](std::int16_t level, std::int16_t minutes) {
    return career::SaveFileText(career::VennorRules(), {level, minutes});
  };
  const struct {
    const char* game;
    Outcome outcome;
    int entry;
    std::optional<std::string> save_before, save_after;
    std::int16_t next_level;               // -1: the program ends
    std::vector<std::string> after_entry;  // loads after the entry's name
  } cases[] = {
      // clang-format off
      {"korlu", {4, true}, 1, std::nullopt, korlu(5), 5, {}},
      {"korlu", {2, false}, 1, std::nullopt, korlu(1), 1, {}},
      {"korlu", {9, false}, 1, korlu(9), korlu(7), 7, {}},
      {"korlu", {4, true}, 2, std::nullopt, korlu(5), -1, {}},
      {"korlu", {3, false}, 2, korlu(3), korlu(1), -1, {}},
      {"korlu", {4, true}, 3, std::nullopt, std::nullopt, 5, {}},
      {"korlu", {5, false}, 3, korlu(5), korlu(5), 3, {}},
      {"korlu", {4, true}, 4, korlu(2), korlu(2), -1, {}},
      {"korlu", {6, true}, 5, korlu(3), korlu(3), 3, {}},
      {"korlu", {6, false}, 6, korlu(3), korlu(3), 10, {}},
      {"vennor", {3, true, false, 2}, 1, std::nullopt, vennor(4, 2), 4, {}},
      {"vennor", {3, true, false, 2}, 2, std::nullopt, vennor(4, 2), -1, {"GCue leaving.wav"}},
      {"vennor", {3, true}, 4, std::nullopt, std::nullopt, -1, {"GCue leaving.wav"}},
      {"vennor", {5, false}, 5, vennor(4, 3), vennor(4, 3), 4,
       {"GVoice startingatlevel.wav", "GVoice 04.wav", "GVoice with.wav", "GVoice 03.wav", "GVoice minuterounds.wav"}},
      {"vennor", {2, true}, 6, std::nullopt, std::nullopt, 10, {}},
      // clang-format on
  };
  const char* names[] = {"", "sc.wav", "sx.wav", "cws.wav", "xws.wav", "rps.wav", "rl1.wav"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " level " + std::to_string(c.outcome.level) +
                 (c.outcome.won ? " won" : " lost") + " entry " + std::to_string(c.entry));
    CareerFixture fixture(c.game);
    if (c.save_before) fixture.WriteSave(*c.save_before);
    std::vector<const char*> walk(static_cast<std::size_t>(c.entry - 1), "down");
    walk.push_back("enter");
    MenuWalker walker(walk);
    Tick start = 0;
    std::int16_t level = -1;
    std::int32_t round_length = 0;
    const SimRun run = RunBout(fixture,
                               [&](BoutHarness& h) {
                                 EndAndAnnounce(h, c.outcome, &start, nullptr, &level);
                                 round_length = h->GRoundLength;
                               },
                               "", 600000, 1, {&walker});
    EXPECT_EQ(level, c.next_level);
    EXPECT_EQ(fixture.ReadSave(), c.save_after);
    const Tick chosen = TimeOf(run, names[c.entry], "GCue", start);
    std::vector<std::string> after;
    for (const Event& e : run.events) {
      if (e.time > chosen && e.kind == TK::kLoad) after.push_back(e.channel + " " + e.text);
    }
    EXPECT_EQ(after, c.after_entry);
    if (c.next_level == -1) {
      EXPECT_EQ(run.events.back().kind, TK::kEnd);
    }
    if (c.entry == 5 && std::string(c.game) == "vennor") {
      EXPECT_EQ(round_length, 180000);
    }
    if (c.entry == 6) {
      // Two seconds' pause before the title.
      EXPECT_EQ(run.events.back().time, chosen + 250 + 2001);
    }
  }
}

// Keeps the notes the program wrote with Warn.
class Notes : public SimulationAgent {
 public:
  void OnTrace(const TraceEvent&) override {}
  void Finish() override { list = host_->warnings(); }
  std::vector<std::string> list;
};

// The loads after the `nth` (from 0) load of `file` on GCue, as "channel file".
std::vector<std::string> LoadsAfter(const SimRun& run, std::string_view file, int nth = 0) {
  std::vector<std::string> out;
  int seen = -1;
  for (const Event& e : run.events) {
    if (seen == nth && e.kind == TK::kLoad) out.push_back(e.channel + " " + e.text);
    if (seen < nth && e.IsLoad("GCue", file)) ++seen;
  }
  return out;
}

// An entry that waits (entry 6's pause before the title, vennor's entry 5
// announcing the saved career) ends the menu: an arrow pressed meanwhile is
// no menu move, and the level the entry set is the one played.
TEST(OptionsMenu, AnEntryEndsTheMenuWhateverArrowComesWhileItRuns) {
  const auto vennor = [](std::int16_t level, std::int16_t minutes) {
    return career::SaveFileText(career::VennorRules(), {level, minutes});
  };
  struct Case {
    const char* game;
    bool won;
    int entry;
    const char* arrow;  // key script: the arrow while the entry runs
  };
  std::vector<Case> cases;
  for (bool won : {true, false}) {
    for (const char* arrow : {"up", "down"}) {
      cases.push_back({"korlu", won, 6, arrow});
      cases.push_back({"vennor", won, 6, arrow});
      cases.push_back({"vennor", won, 5, arrow});
    }
  }
  for (const Case& c : cases) {
    const bool entry5 = c.entry == 5;
    SCOPED_TRACE(std::string(c.game) + (c.won ? " won" : " lost") + " entry " + std::to_string(c.entry) + " " +
                 c.arrow);
    CareerFixture fixture(c.game);
    const std::string saved =
        std::string(c.game) == "korlu" ? career::SaveFileText(career::KorluRules(), {4, 0}) : vennor(4, 3);
    fixture.WriteSave(saved);
    MenuWalker walker(entry5 ? std::vector<const char*>{"up", "up", "enter"} : std::vector<const char*>{"up", "enter"});
    const std::string arrow = entry5 ? "once on load startingatlevel.wav +100 " + std::string(c.arrow)
                                     : "once on load rl1.wav +1250 " + std::string(c.arrow);
    Tick start = 0;
    std::int16_t level = -1;
    const SimRun run = RunBout(fixture,
                               [&](BoutHarness& h) {
                                 EndAndAnnounce(h, {3, c.won, false, 2}, &start, nullptr, &level);
                                 h.CareerLoop();  // the next bout, if the career goes on
                               },
                               arrow + "\nonce on load introducing.wav ctrl+x", 600000, 1, {&walker});
    ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
    EXPECT_EQ(fixture.ReadSave(), saved) << "nothing is saved";
    const std::vector<std::string> next = LoadsAfter(run, entry5 ? "rps.wav" : "rl1.wav");
    EXPECT_EQ(std::find(next.begin(), next.end(), "GBell bell.wav"), next.end()) << "the menu did not reopen";
    if (entry5) {
      // The saved career, announced, then its bout at level 4.
      ASSERT_GE(next.size(), 5u);
      EXPECT_EQ(std::vector<std::string>(next.begin(), next.begin() + 5),
                (std::vector<std::string>{"GVoice startingatlevel.wav", "GVoice 04.wav", "GVoice with.wav",
                                          "GVoice 03.wav", "GVoice minuterounds.wav"}));
      const auto bout = run.FindLoad("bout.wav", "GCue");
      ASSERT_TRUE(bout);
      EXPECT_EQ(run.events[*bout + 2].text, "4.wav");
    } else {
      // Nothing more: the career loop is over and the title follows.
      EXPECT_EQ(next, std::vector<std::string>{});
      EXPECT_EQ(level, 10);
    }
  }
}

// "Save and exit" whose save fails does not leave: the failure is reported,
// and the whole menu is offered again at the level it had, so that another
// entry can be chosen; here "fight on without saving".
TEST(OptionsMenu, AFailedSaveAndExitOffersTheMenuAgain) {
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    CareerFixture fixture(game);
    // A folder in the save file's place: the new save cannot be put there.
    std::filesystem::create_directory(fixture.SavePath());
    MenuWalker walker({"down", "enter", "down", "down", "enter"});
    Notes notes;
    Tick start = 0;
    std::int16_t level = -1;
    const SimRun run = RunBout(fixture,
                               [&](BoutHarness& h) {
                                 EndAndAnnounce(h, {4, true, false, 2}, &start, nullptr, &level);
                               },
                               "", 600000, 1, {&walker, &notes});
    ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure;
    ASSERT_EQ(notes.list.size(), 1u);
    EXPECT_NE(notes.list[0].find("could not be saved"), std::string::npos) << notes.list[0];
    // The menu as it first opens: music, "options", then entry 1.
    EXPECT_EQ(LoadsAfter(run, "sx.wav"),
              (std::vector<std::string>{"GArena introduction.wav", "GCue options.wav", "GBell bell.wav", "GCue sc.wav",
                                        "GBell bell.wav", "GCue sx.wav", "GBell bell.wav", "GCue cws.wav"}));
    EXPECT_FALSE(run.FindLoad("leaving.wav"));
    EXPECT_EQ(level, 5) << "won at 4, entry 3: the next bout is at 5";
    EXPECT_TRUE(std::filesystem::is_directory(fixture.SavePath()));
  }
}

// A level the game does not have is never saved or played: the program stops
// with a report that names it, and the save file stays as it was.
TEST(OptionsMenu, ALevelOutsideTheGameStopsWithAReport) {
  const struct {
    const char* name;
    const char* game;
    std::int16_t level;
    std::vector<const char*> walk;  // empty: the next bout begins at once
    bool save_file;                 // whether a save file is there
    const char* report;
  } cases[] = {
      {"korlu bout at level 0", "korlu", 0, {}, true, "korlu has no level 0 (its levels are 1 to 9)"},
      {"vennor bout at level -1", "vennor", -1, {}, true, "vennor has no level -1 (its levels are 1 to 8)"},
      {"korlu saving level 10", "korlu", 9, {"enter"}, true, "korlu has no level 10"},
      {"vennor announcing level 9 (no save file)", "vennor", 9, {"up", "up", "enter"}, false, "vennor has no level 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CareerFixture fixture(c.game);
    std::optional<std::string> saved;
    if (c.save_file) saved = std::string(c.game) == "korlu" ? " 3 \r\n" : " 3  2 \r\n";
    if (saved) fixture.WriteSave(*saved);
    MenuWalker walker(c.walk);
    const SimRun run = RunBout(fixture,
                               [&](BoutHarness& h) {
                                 h.Prepare(3);
                                 h->GLevel = c.level;
                                 h->GLostBout = 0;
                                 if (c.walk.empty()) {
                                   h.CareerLoop();
                                 } else {
                                   h.OptionsMenu();
                                 }
                               },
                               "", 600000, 1, {&walker});
    EXPECT_EQ(fixture.ReadSave(), saved);
    EXPECT_EQ(run.result.outcome, SimulationOutcome::kFailed);
    EXPECT_NE(run.result.failure.find(c.report), std::string::npos) << run.result.failure;
    EXPECT_FALSE(run.FindLoad("bout.wav")) << "no bout is played";
    EXPECT_FALSE(run.FindLoad("startingatlevel.wav")) << "no level is announced";
  }
}

}  // namespace
}  // namespace ringcall::testing
