// The player's own keys in whole programs: a pause in the middle of a round,
// the keys mashed among random keys, and the background turned down in a
// rendered bout.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "apps/programs.h"
#include "career/career_game.h"
#include "runtime/audio/sound_loader.h"
#include "tests/career/career_fixture.h"

namespace ringcall::testing {
namespace {

using Kind = TraceEvent::Kind;

std::vector<SimulationAgent*> Raw(const std::vector<std::unique_ptr<SimulationAgent>>& agents) {
  std::vector<SimulationAgent*> raw;
  for (const auto& a : agents) raw.push_back(a.get());
  return raw;
}

std::vector<std::unique_ptr<SimulationAgent>> Bot(const std::string& game, std::uint64_t seed) {
  BotOptions bot;
  bot.enabled = true;
  bot.skill = 0.8;
  bot.counter_skill = 0.6;
  bot.seed = seed;
  return FindProgram(game)->agents(bot);
}

// The trace as the run without pauses would have written it: the pause and
// resume lines left out, and every later line moved back by the pauses so far.
std::vector<std::string> WithoutPauses(const SimRun& run) {
  std::vector<std::string> lines;
  Tick paused_at = 0, shift = 0;
  for (const Event& e : run.events) {
    if (e.kind == Kind::kPause) paused_at = e.time;
    if (e.kind == Kind::kResume) shift += e.time - paused_at;
    if (e.kind == Kind::kPause || e.kind == Kind::kResume) continue;
    TraceEvent moved{e.time - shift, e.kind, e.channel, e.text, e.value, e.mask};
    lines.push_back(FormatTraceLine(moved));
  }
  return lines;
}

std::string Start(const std::string& game) {
  std::string keys = "once on load introduction.wav +10 esc\n";
  if (game == "vennor") keys += "once on load mr.wav +10 1\n";
  return keys + "on load options.wav +10 ctrl+x\n";
}

TEST(PlayerKeysInABout, APauseMidRoundShiftsTheRestOfTheRunByItsLength) {
  for (const std::string game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    CareerFixture fixture(game);
    const CareerRun plain = fixture.Run(Start(game), 400'000, 5, Raw(Bot(game, 5)));
    const CareerRun paused = fixture.Run(Start(game) + "40000 pause 12345\n", 400'000, 5, Raw(Bot(game, 5)));
    ASSERT_EQ(plain.result.outcome, SimulationOutcome::kEnded) << plain.result.failure;
    EXPECT_EQ(paused.result.end_time, plain.result.end_time + 12345);
    EXPECT_EQ(WithoutPauses(paused), plain.Lines());
    // In the middle of a round: punches came within seconds before and after it.
    const std::vector<Tick> punches = plain.Times(
        [](const Event& e) { return e.kind == Kind::kLoad && (e.text == "jabhead.wav" || e.text == "hookhead.wav"); });
    const auto after = std::upper_bound(punches.begin(), punches.end(), Tick{40000});
    ASSERT_TRUE(after != punches.begin() && after != punches.end());
    EXPECT_LT(*after - *(after - 1), 8000);
  }
}

// Keys a player might press in any of the programs, and the player's own.
constexpr const char* kProgramKeys[] = {"esc",     "enter",  "space",   "up",     "down",    "r",      "c",
                                        "1",       "2",      "j",       "k",      "u",       "9",      "ctrl+g",
                                        "shift+g", "ctrl+j", "shift+j", "ctrl+y", "shift+y", "ctrl+p", "shift+h"};

struct KeyScripts {
  std::string plain, mixed;
  Tick paused = 0;  // the length of the mixed script's pauses, all together
};

// Random program keys; the mixed script has the player's keys among them:
// volume keys alone and held down, pauses, and the help, the levels and the
// pause key each opened and closed at once by a second key.
KeyScripts RandomKeys(std::uint64_t seed, Tick length) {
  std::mt19937_64 random(seed);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
  KeyScripts s;
  for (Tick t = 500; t < length; t += 200 + pick(2500)) {
    const std::string line = std::to_string(t) + " " + kProgramKeys[pick(std::size(kProgramKeys))] + "\n";
    s.plain += line;
    s.mixed += line;
    const std::string at = std::to_string(t + pick(3) * pick(400));
    switch (pick(6)) {
      case 0:
        for (int n = pick(40); n >= 0; --n) s.mixed += "+33 f" + std::to_string(3 + pick(4)) + "\n";
        break;
      case 1: {
        const int ms = 1 + pick(6000);
        s.mixed += at + " pause " + std::to_string(ms) + "\n";
        s.paused += ms;
        break;
      }
      case 2: s.mixed += at + " f1\n+0 f" + std::to_string(1 + pick(7)) + "\n"; break;
      case 3: s.mixed += at + " f7\n+0 f7\n"; break;
      case 4: s.mixed += at + " f2\n+0 f2\n"; break;
      default: break;
    }
  }
  return s;
}

TEST(PlayerKeysInABout, MashedAmongRandomKeysTheyChangeNothingButTheTime) {
  for (const std::string program : {"korlu", "vennor", "draxil", "korlusounds"}) {
    for (std::uint64_t seed : {1, 2, 3}) {
      SCOPED_TRACE(program + " seed " + std::to_string(seed));
      CareerFixture fixture(program);  // the program's sounds, and a folder for a save file
      const KeyScripts keys = RandomKeys(seed, 150'000);
      const bool bot = program == "korlu" && seed == 1;
      const auto plain_bot = bot ? Bot(program, seed) : decltype(Bot(program, seed)){};
      const auto mixed_bot = bot ? Bot(program, seed) : decltype(Bot(program, seed)){};
      const CareerRun plain = fixture.Run(keys.plain, 200'000, seed, Raw(plain_bot));
      const CareerRun mixed = fixture.Run(keys.mixed, 200'000 + keys.paused, seed, Raw(mixed_bot));
      EXPECT_EQ(WithoutPauses(mixed).size(), plain.events.size());
      EXPECT_EQ(WithoutPauses(mixed), plain.Lines());

      EXPECT_EQ(mixed.result.outcome == SimulationOutcome::kEnded, plain.result.outcome == SimulationOutcome::kEnded);
    }
  }
}

// Every background sound a tone of 200 Hz, the punches of 3000 Hz, every other
// sound (speech, bells, footsteps, blocks, hits) of 1000 Hz: a bout rendered at
// the default levels and with the background 12 dB down.
TEST(PlayerKeysInABout, TheBackgroundTurnedDownLeavesPunchesAndSpeechAlone) {
  CareerFixture fixture("korlu");
  // Quiet enough that the mix never clips, which would touch every sound.
  const auto tone = [&fixture](const std::string& name, double hz) {
    fixture.sounds().AddTone(name, {.hz = hz, .amplitude = 0.05});
  };
  for (const std::string& name : FindProgram("korlu")->sounds()) tone(name, 1000);
  for (const std::string& name : career::CareerBackgroundSounds()) tone(name, 200);
  for (const char* name : {"jabhead.wav", "hookhead.wav"}) tone(name, 3000);
  const std::string lowered = fixture.work_dir() + "/settings.txt";
  std::ofstream(lowered) << "background=-12\n";
  std::shared_ptr<const SoundData> renders[2];
  for (int i = 0; i < 2; ++i) {
    const std::string wav = fixture.work_dir() + "/bout" + std::to_string(i) + ".wav";
    const auto agents = Bot("korlu", 2);
    const SimRun run = RunSim(SimSetup{.program = "korlu",
                                       .folder = fixture.sounds().path(),
                                       .keys = Start("korlu"),
                                       .seed = 2,
                                       .max_ms = 60'000,
                                       .agents = Raw(agents),
                                       .settings = i == 0 ? std::string() : lowered,
                                       .wav = wav});
    ASSERT_EQ(run.result.outcome, SimulationOutcome::kTimedOut) << run.result.failure;
    ASSERT_GT(run.FindLoad("crowd.wav").value_or(0), 0u);
    ASSERT_TRUE(run.FindLoad("jabhead.wav").has_value());
    renders[i] = LoadSoundFile(wav);
  }
  const auto change = [&renders](double hz) {
    return ToneLevel(*renders[1], hz, 0, 60'000) - ToneLevel(*renders[0], hz, 0, 60'000);
  };
  EXPECT_NEAR(change(200), -12.0, 0.1);
  EXPECT_NEAR(change(1000), 0.0, 0.1);
  EXPECT_NEAR(change(3000), 0.0, 0.1);
}

}  // namespace
}  // namespace ringcall::testing
