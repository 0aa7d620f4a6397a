// The save files: their bytes, how they are read, what the games do with a
// missing or bad one, and writes that never leave a half-written save behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "career/ruleset.h"
#include "career/save_file.h"
#include "tests/career/career_fixture.h"

namespace ringcall::testing {
namespace {

using career::KorluRules;
using career::ParseSaveFile;
using career::ReplaceFile;
using career::SavedCareer;
using career::SaveFileText;
using career::SaveRead;
using career::VennorRules;

const std::map<std::string, int> kLengths{{"introduction.wav", 3000}, {"crowd.wav", 3000}};

const career::Ruleset& Rules(const std::string& game) { return game == "korlu" ? KorluRules() : VennorRules(); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files in `folder`, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveFile, BytesAsTheGamesWriteThem) {
  EXPECT_EQ(SaveFileText(KorluRules(), {5, 0}), " 5 \r\n");
  EXPECT_EQ(SaveFileText(KorluRules(), {1, 3}), " 1 \r\n") << "korlu keeps no minutes";
  EXPECT_EQ(SaveFileText(VennorRules(), {3, 2}), " 3  2 \r\n");
  EXPECT_EQ(SaveFileText(VennorRules(), {8, 1}), " 8  1 \r\n");
  EXPECT_EQ(SaveFileText(KorluRules(), {-5, 0}), "-5 \r\n") << "a minus sign takes the leading space";
}

// Leading spaces are skipped; a number ends at a space, a comma or the end of
// a line; whatever follows the numbers is ignored.
TEST(SaveFile, ReadsWhatTheGamesWriteAndItsVariants) {
  struct Case {
    const char* game;
    std::string text;
    SavedCareer career;
  };
  const Case cases[] = {
      {"korlu", " 5 \r\n", {5, 0}},     {"korlu", "5", {5, 0}},           {"korlu", "\t9\n", {9, 0}},
      {"korlu", "  7,\r\n", {7, 0}},    {"korlu", " 1  3 \r\n", {1, 0}},  {"korlu", "+2", {2, 0}},
      {"vennor", " 3  2 \r\n", {3, 2}}, {"vennor", "3,2", {3, 2}},        {"vennor", " 3 , 2 \r\n", {3, 2}},
      {"vennor", "8   1", {8, 1}},      {"vennor", "3\r\n2\r\n", {3, 2}}, {"vennor", " 1  3 \r\nmore", {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " \"" + c.text + "\"");
    const career::SaveFileContent content = ParseSaveFile(Rules(c.game), c.text);
    EXPECT_EQ(content.status, SaveRead::kLoaded) << content.fault;
    EXPECT_EQ(content.career, c.career);
  }
}

// The faults a save file can have, and the note that names each.
struct BadFile {
  const char* game;
  std::string text;
  const char* fault;  // a part of the note
};

const BadFile kBadFiles[] = {
    {"korlu", "", "is empty"},
    {"korlu", " \r\n", "is empty"},
    {"korlu", "abc\r\n", "\"abc\" where the level should be"},
    {"korlu", " 5x \r\n", "\"5x\" where the level should be"},
    {"korlu", " 4.5 \r\n", "\"4.5\" where the level should be"},
    {"korlu", ",5", "empty field where the level should be"},
    {"korlu", " 0 \r\n", "level 0, outside 1 to 9"},
    {"korlu", " 10 \r\n", "level 10, outside 1 to 9"},
    {"korlu", "-3 \r\n", "level -3, outside 1 to 9"},
    {"korlu", " 70000 \r\n", "\"70000\" where the level should be"},
    {"korlu", std::string("\x01\x02\x03", 3), "\"???\" where the level should be"},
    {"vennor", " 9  2 \r\n", "level 9, outside 1 to 8"},
    {"vennor", " 3 \r\n", "holds no round length"},
    {"vennor", " 3  0 \r\n", "rounds of 0 minutes, outside 1 to 3"},
    {"vennor", " 3  4 \r\n", "rounds of 4 minutes, outside 1 to 3"},
    {"vennor", "3,,2", "empty field where the round length should be"},
    {"vennor", " 3  two \r\n", "\"two\" where the round length should be"},
};

TEST(SaveFile, RejectsWhatHoldsNoValidCareer) {
  for (const BadFile& c : kBadFiles) {
    SCOPED_TRACE(std::string(c.game) + " \"" + c.text + "\"");
    const career::SaveFileContent content = ParseSaveFile(Rules(c.game), c.text);
    EXPECT_EQ(content.status, SaveRead::kBad);
    EXPECT_NE(content.fault.find(c.fault), std::string::npos) << content.fault;
  }
}

// A bad save file is treated like a missing one: a new career at level 1
// (vennor asks the round length), with one note naming the file and the fault.
TEST(SaveFile, BadFileStartsANewCareerWithANote) {
  for (const BadFile& c : kBadFiles) {
    SCOPED_TRACE(std::string(c.game) + " \"" + c.text + "\"");
    CareerFixture fx(c.game, 200, kLengths);
    fx.WriteSave(c.text);
    const CareerRun run = fx.Run("100 esc\nonce on load mr.wav 1\nonce on load bout.wav ctrl+x");
    EXPECT_FALSE(run.FindLoad("savedgame.wav"));
    EXPECT_EQ(run.FindLoad("mr.wav").has_value(), std::string(c.game) == "vennor");
    EXPECT_TRUE(run.FindLoad("bout.wav")) << run.Text();
    ASSERT_EQ(run.warnings.size(), 1u);
    EXPECT_EQ(run.warnings[0].rfind(std::string(c.game) + ".com: ", 0), 0u) << run.warnings[0];
    EXPECT_NE(run.warnings[0].find(c.fault), std::string::npos) << run.warnings[0];
    EXPECT_EQ(fx.ReadSave(), c.text) << "reading leaves the file alone";
  }
}

TEST(SaveFile, UnreadableOrMissingFile) {
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    {
      // A folder where the save file should be cannot be read as one.
      CareerFixture fx(game, 200, kLengths);
      std::filesystem::create_directory(fx.SavePath());
      const CareerRun run = fx.Run("100 esc\nonce on load mr.wav 1\nonce on load bout.wav ctrl+x");
      EXPECT_FALSE(run.FindLoad("savedgame.wav"));
      ASSERT_EQ(run.warnings.size(), 1u);
      EXPECT_NE(run.warnings[0].find("cannot be read"), std::string::npos) << run.warnings[0];
    }
    {
      // No save file: a new career, and nothing to report.
      CareerFixture fx(game, 200, kLengths);
      const CareerRun run = fx.Run("100 esc\nonce on load mr.wav 1\nonce on load bout.wav ctrl+x");
      EXPECT_FALSE(run.FindLoad("savedgame.wav"));
      EXPECT_EQ(run.FindLoad("mr.wav").has_value(), std::string(game) == "vennor");
      EXPECT_TRUE(run.FindLoad("bout.wav"));
      EXPECT_TRUE(run.warnings.empty());
    }
  }
}

// What the writer puts in the current directory, the game reads back from
// there at its next start; a save file beside the sounds is not the game's.
TEST(SaveFile, RoundTripThroughTheCurrentDirectory) {
  struct Case {
    const char* game;
    SavedCareer career;
    std::vector<std::string> voice;  // vennor's announcement of the resumed career
    const char* level;
  };
  const Case cases[] = {
      {"korlu", {5, 0}, {}, "5.wav"},
      {"korlu", {8, 0}, {}, "8.wav"},
      {"vennor", {3, 2}, {"startingatlevel.wav", "03.wav", "with.wav", "02.wav", "minuterounds.wav"}, "3.wav"},
      {"vennor", {7, 3}, {"startingatlevel.wav", "07.wav", "with.wav", "03.wav", "minuterounds.wav"}, "7.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game + std::string(" level ") + std::to_string(c.career.level));
    CareerFixture fx(c.game, 200, kLengths);
    // A stale save beside the sounds must not be read.
    fx.sounds().AddFile(std::string(c.game) + ".com", {' ', '2', ' ', ' ', '1', ' ', '\r', '\n'});
    ASSERT_EQ(ReplaceFile(fx.SavePath(), SaveFileText(Rules(c.game), c.career)), "");
    EXPECT_EQ(ParseSaveFile(Rules(c.game), *fx.ReadSave()).career, c.career);

    const CareerRun run = fx.Run("100 esc\nonce on load savedgame.wav r\nonce on load introducing.wav ctrl+x");
    ASSERT_TRUE(run.FindLoad("savedgame.wav")) << run.Text();
    std::vector<std::string> voice = run.Loads("GVoice");
    if (!voice.empty()) voice.pop_back();  // the farewell
    EXPECT_EQ(voice, c.voice);
    const auto bout = run.FindLoad("bout.wav", "GCue");
    ASSERT_TRUE(bout);
    EXPECT_TRUE(run.FindLoad(c.level, "GCue", *bout));
    EXPECT_TRUE(run.warnings.empty());
    EXPECT_EQ(FilesIn(fx.work_dir()), std::vector<std::string>{std::string(c.game) + ".com"})
        << "no temporary file is left";
  }
}

// A writer killed between writing the new save and putting it in place
// leaves the old save whole; the game still reads it.
TEST(SaveFile, WriterKilledBeforeTheRenameLeavesTheOldSave) {
  CareerFixture fx("korlu", 200, kLengths);
  fx.WriteSave(" 3 \r\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplaceFile(fx.SavePath(), SaveFileText(KorluRules(), {7, 0}), [&] {
      const char c = 'x';
      (void)!write(ready[1], &c, 1);
      for (;;) pause();
    });
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the writer never got as far as the rename";
  close(ready[0]);
  // The new save is complete beside the old one, but not yet in its place.
  EXPECT_EQ(ReadFile(fx.SavePath() + ".tmp" + std::to_string(child)), " 7 \r\n");
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(fx.ReadSave(), " 3 \r\n");
  const CareerRun run = fx.Run("100 esc\nonce on load savedgame.wav r\nonce on load introducing.wav ctrl+x");
  const auto bout = run.FindLoad("bout.wav", "GCue");
  ASSERT_TRUE(bout) << run.Text();
  EXPECT_TRUE(run.FindLoad("3.wav", "GCue", *bout));
  EXPECT_TRUE(run.warnings.empty());

  // The next save replaces the old one and cleans up after itself.
  std::filesystem::remove(fx.SavePath() + ".tmp" + std::to_string(child));
  EXPECT_EQ(ReplaceFile(fx.SavePath(), " 4 \r\n"), "");
  EXPECT_EQ(fx.ReadSave(), " 4 \r\n");
}

// A write that fails part of the way (here the file size limit stands in for
// a full disk) is reported, leaves the old save whole and no temporary file.
TEST(SaveFile, FailedWriteLeavesTheOldSave) {
  CareerFixture fx("vennor", 200, kLengths);
  fx.WriteSave(" 3  2 \r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{3, 3};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    const std::string error = ReplaceFile(fx.SavePath(), SaveFileText(VennorRules(), {6, 1}));
    _exit(error.find("cannot write") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported";
  EXPECT_EQ(fx.ReadSave(), " 3  2 \r\n");
  EXPECT_EQ(FilesIn(fx.work_dir()), std::vector<std::string>{"vennor.com"});

  // Nowhere to write at all: the folder is gone.
  const std::string gone = fx.work_dir() + "/gone/vennor.com";
  EXPECT_NE(ReplaceFile(gone, " 1  1 \r\n").find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace ringcall::testing

namespace ringcall::testing {
namespace {

// Runs `action` when `file` is loaded for the `nth` time (from 1).
class OnLoad : public SimulationAgent {
 public:
  OnLoad(std::string file, int nth, std::function<void()> action)
      : file_(std::move(file)), nth_(nth), action_(std::move(action)) {}
  void OnTrace(const TraceEvent& e) override {
    if (e.kind == TraceEvent::Kind::kLoad && e.text == file_ && ++seen_ == nth_) action_();
  }

 private:
  std::string file_;
  int nth_;
  std::function<void()> action_;
  int seen_ = 0;
};

// Presses Ctrl+X when `file` is loaded for the `nth` time.
class LeaveOnLoad : public OnLoad {
 public:
  LeaveOnLoad(std::string file, int nth)
      : OnLoad(std::move(file), nth, [this] {
          host_->ScheduleKey(host_->Now(), KeyDown{vk::kCtrl, mask::kCtrl});
          host_->ScheduleKey(host_->Now(), KeyDown{vk::Letter('X'), mask::kCtrl});
        }) {}
};

// The options menu after a lost bout at level 1 (the player presses nothing in
// the bout): Enter during "options.wav" saves and goes on (entry 1); Down
// then Enter saves and leaves (entry 2).
const std::string kSaveAndContinue = "100 esc\nonce on load mr.wav 2\nonce on load options.wav +100 enter\n";
const std::string kSaveAndLeave =
    "100 esc\nonce on load mr.wav 2\nonce on load options.wav +100 down\nonce on load sx.wav +50 enter\n";

TEST(SaveFileInTheGame, SaveAndContinueWritesTheCurrentDirectory) {
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    CareerFixture fx(game, 200, kLengths);
    LeaveOnLoad second_bout("ladiesandgentlemen.wav", 2);
    const CareerRun run = fx.Run(kSaveAndContinue, 600'000, 1, {&second_bout});
    ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.Text();
    EXPECT_EQ(fx.ReadSave(), std::string(game) == "korlu" ? " 1 \r\n" : " 1  2 \r\n");
    EXPECT_EQ(FilesIn(fx.work_dir()), std::vector<std::string>{std::string(game) + ".com"});
    EXPECT_FALSE(std::filesystem::exists(fx.sounds().PathOf(std::string(game) + ".com")));
    EXPECT_TRUE(run.warnings.empty());
  }
}

// A save that cannot be written is reported, the old save stays as it was,
// and the game goes on: to the next bout after entry 1; after entry 2 the
// menu is offered again instead of leaving with the career unsaved.
TEST(SaveFileInTheGame, FailedSaveIsReportedAndTheGameGoesOn) {
  for (const char* game : {"korlu", "vennor"}) {
    SCOPED_TRACE(game);
    {
      CareerFixture fx(game, 200, kLengths);
      // A folder in the save file's place: the new save cannot be put there.
      std::filesystem::create_directory(fx.SavePath());
      LeaveOnLoad second_bout("ladiesandgentlemen.wav", 2);
      const CareerRun run = fx.Run(kSaveAndContinue, 600'000, 1, {&second_bout});
      ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.Text();
      // The note at the start (the folder cannot be read) and the one of the failed save.
      ASSERT_EQ(run.warnings.size(), 2u);
      EXPECT_NE(run.warnings[1].find("could not be saved"), std::string::npos) << run.warnings[1];
      EXPECT_NE(run.warnings[1].find(std::string(game) + ".com"), std::string::npos) << run.warnings[1];
      EXPECT_TRUE(std::filesystem::is_directory(fx.SavePath()));
      EXPECT_EQ(FilesIn(fx.work_dir()), std::vector<std::string>{std::string(game) + ".com"});
      const auto menu = run.FindLoad("options.wav");
      ASSERT_TRUE(menu);
      EXPECT_TRUE(run.FindLoad("crowd.wav", "GCrowdRight", *menu)) << "the next bout begins";
    }
    {
      CareerFixture fx(game, 200, kLengths);
      fx.WriteSave(std::string(game) == "korlu" ? " 4 \r\n" : " 4  3 \r\n");
      const std::string old = *fx.ReadSave();
      // A folder in the place of the temporary file: the new save cannot even be begun.
      std::filesystem::create_directory(fx.SavePath() + ".tmp" + std::to_string(getpid()));
      // Entry 2 fails; in the menu offered again, Enter during "options" is
      // entry 1, whose save fails too, and the next bout begins.
      LeaveOnLoad second_bout("bout.wav", 2);
      const CareerRun run = fx.Run(
          "100 esc\nonce on load savedgame.wav c\nonce on load mr.wav 2\n"
          "once on load options.wav +100 down\nonce on load sx.wav +50 enter\n"
          "once on load sc.wav +50 enter\n",
          600'000, 1, {&second_bout});
      ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.Text();
      ASSERT_EQ(run.warnings.size(), 2u);
      EXPECT_NE(run.warnings[0].find("could not be saved"), std::string::npos) << run.warnings[0];
      EXPECT_NE(run.warnings[1].find("could not be saved"), std::string::npos) << run.warnings[1];
      const auto failed = run.FindLoad("sx.wav");
      ASSERT_TRUE(failed);
      const auto offered = run.FindLoad("options.wav", "GCue", *failed);
      ASSERT_TRUE(offered) << "the menu is offered again";
      const auto next_bout = run.FindLoad("bout.wav", "GCue", *offered);
      ASSERT_TRUE(next_bout) << "entry 1 goes on to the next bout";
      EXPECT_GT(run.FindLoad("leaving.wav").value_or(0), *next_bout) << "only Ctrl+X in the next bout leaves";
      EXPECT_EQ(fx.ReadSave(), old);
    }
  }
}

// With no save file, an arrow pressed in the pause of "return to the title"
// is no menu move: the title follows, and with nothing saved the career
// starts anew at level 1 (vennor asks the round length again).
TEST(SaveFileInTheGame, ReturnToTheTitleWithNoSaveFileStartsANewCareer) {
  for (const char* arrow : {"up", "down"}) {
    SCOPED_TRACE(arrow);
    CareerFixture fx("vennor", 200, kLengths);
    LeaveOnLoad second_start("mr.wav", 2);
    const CareerRun run = fx.Run(
        "100 esc\nonce on load mr.wav 2\nonce on load options.wav +100 up\n"
        "once on load rl1.wav +50 enter\nonce on load rl1.wav +1000 " +
            std::string(arrow) + "\non load quellbrand.wav esc\n",
        600'000, 1, {&second_start});
    ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.result.failure << "\n" << run.Text();
    const auto chosen = run.FindLoad("rl1.wav");
    ASSERT_TRUE(chosen);
    // Heard next: the title, then the round-length prompt of a new career.
    std::vector<std::string> next;
    for (std::size_t i = *chosen + 1; i < run.events.size(); ++i) {
      const Event& e = run.events[i];
      if (e.kind == TraceEvent::Kind::kLoad && e.channel == "GCue") next.push_back(e.text);
    }
    EXPECT_EQ(next, (std::vector<std::string>{"introduction.wav", "mr.wav"})) << run.Text();
    EXPECT_EQ(fx.ReadSave(), std::nullopt);
    EXPECT_TRUE(run.warnings.empty());
  }
}

// Options entry 5 with a save file gone bad since the start: the note, and
// the career goes on as it was.
TEST(SaveFileInTheGame, RestoringABadSaveKeepsTheCareer) {
  CareerFixture fx("korlu", 200, kLengths);
  fx.WriteSave(" 2 \r\n");
  OnLoad spoil("options.wav", 1, [&] { fx.WriteSave("level two\r\n"); });
  LeaveOnLoad second_bout("introducing.wav", 3);
  // Lost at level 2, so the level falls to 1; Up twice from entry 1 is entry 5.
  const CareerRun run = fx.Run(
      "100 esc\nonce on load savedgame.wav r\nonce on load options.wav +100 up\n"
      "once on load rl1.wav +50 up\nonce on load rps.wav +50 enter\n",
      600'000, 1, {&spoil, &second_bout});
  ASSERT_EQ(run.result.outcome, SimulationOutcome::kEnded) << run.Text();
  ASSERT_EQ(run.warnings.size(), 1u);
  EXPECT_NE(run.warnings[0].find("korlu.com: holds \"level\" where the level should be"), std::string::npos)
      << run.warnings[0];
  const auto menu = run.FindLoad("rps.wav");
  ASSERT_TRUE(menu);
  const auto bout = run.FindLoad("bout.wav", "GCue", *menu);
  ASSERT_TRUE(bout);
  EXPECT_EQ(run.events[*bout + 2].text, "1.wav") << "the next bout is at the level the career had";
}

}  // namespace
}  // namespace ringcall::testing
