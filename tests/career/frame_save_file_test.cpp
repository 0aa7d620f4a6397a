// The save files: their bytes, how they are read, what the games do with a
// missing or bad one, and writes that never leave a half-written save behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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

// A byte-order mark at the very start and leading spaces are skipped; a
// number ends at a space, a comma or the end of a line; whatever follows the
// numbers is ignored.
TEST(SaveFile, ReadsWhatTheGamesWriteAndItsVariants) {
  struct Case {
    const char* game;
    std::string text;
    SavedCareer career;
  };
  // clang-format off
  const Case cases[] = {
      {"korlu", " 5 \r\n", {5, 0}},     {"korlu", "5", {5, 0}},           {"korlu", "\t9\n", {9, 0}},
      {"korlu", "  7,\r\n", {7, 0}},    {"korlu", " 1  3 \r\n", {1, 0}},  {"korlu", "+2", {2, 0}},
      {"vennor", " 3  2 \r\n", {3, 2}}, {"vennor", "3,2", {3, 2}},        {"vennor", " 3 , 2 \r\n", {3, 2}},
      {"vennor", "8   1", {8, 1}},      {"vennor", "3\r\n2\r\n", {3, 2}}, {"vennor", " 1  3 \r\nmore", {1, 3}},
      // Saved again by an editor that puts a UTF-8 byte-order mark first.
      {"korlu", "\xEF\xBB\xBF 5 \r\n", {5, 0}},                         {"vennor", "\xEF\xBB\xBF 3 2\r\n", {3, 2}},
  };
  // clang-format on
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
    {"korlu", "\xEF\xBB\xBF\r\n", "is empty"},
    {"korlu", "\xEF\xBB\xBF\xEF\xBB\xBF 5 \r\n", "where the level should be"},  // one mark is skipped, not two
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

// A save file's name given to something other than a regular file is
// refused at once with the note of an unreadable save, and a new career
// starts; a link to a save file is read as the file. (A named pipe must never
// be waited on: no writer may ever come, and the game would hang for good.)
TEST(SaveFile, OnlyARegularFileIsRead) {
  struct Case {
    const char* what;
    std::function<void(const std::string& save, const std::string& folder)> make;
    bool read;
  };
  const Case cases[] = {
      {"named pipe", [](const std::string& save, const std::string&) { mkfifo(save.c_str(), 0600); }, false},
      {"link to a named pipe",
       [](const std::string& save, const std::string& folder) {
         mkfifo((folder + "/pipe").c_str(), 0600);
         std::filesystem::create_symlink(folder + "/pipe", save);
       },
       false},
      {"link to a device",
       [](const std::string& save, const std::string&) { std::filesystem::create_symlink("/dev/zero", save); }, false},
      {"link to a save file",
       [](const std::string& save, const std::string& folder) {
         std::ofstream(folder + "/saved", std::ios::binary) << " 4 \r\n";
         std::filesystem::create_symlink(folder + "/saved", save);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CareerFixture fx("korlu", 200, kLengths);
    TempFolder elsewhere;
    c.make(fx.SavePath(), elsewhere.path());
    // Should the game wait on a pipe, a writer comes after a while and ends
    // the wait, so that the fault shows as a failure rather than a hang.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool rescued = false;
    std::thread rescue([&] {
      std::unique_lock lock(mutex);
      if (done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; })) return;
      for (const std::string& pipe : {fx.SavePath(), elsewhere.PathOf("pipe")}) {
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) continue;
        rescued = true;
        close(fd);
      }
    });
    const CareerRun run = fx.Run("100 esc\nonce on load savedgame.wav r\nonce on load bout.wav ctrl+x");
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    done.notify_one();
    rescue.join();
    EXPECT_FALSE(rescued) << "the game waited on the named pipe";
    EXPECT_EQ(run.FindLoad("savedgame.wav").has_value(), c.read);
    EXPECT_TRUE(run.FindLoad("bout.wav")) << run.Text();
    if (c.read) {
      EXPECT_TRUE(run.warnings.empty());
      continue;
    }
    ASSERT_EQ(run.warnings.size(), 1u);
    EXPECT_EQ(run.warnings[0], "korlu.com: cannot be read (not a regular file); the saved career is not used");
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

// Another process saving `bytes` to `path`, held just before its rename
// until it is let go on or killed.
class PausedWriter {
 public:
  PausedWriter(const std::string& path, const std::string& bytes) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      const std::string error = ReplaceFile(path, bytes, [&] {
        const char c = 'x';
        (void)!write(ready[1], &c, 1);
        char answer = 0;
        if (read(go[0], &answer, 1) != 1) _exit(3);  // the test went away
      });
      _exit(error.empty() ? 0 : 1);
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    char c = 0;
    paused_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~PausedWriter() {
    if (go_ >= 0) close(go_);
    if (pid_ > 0 && !reaped_) waitpid(pid_, nullptr, 0);
  }
  PausedWriter(const PausedWriter&) = delete;
  PausedWriter& operator=(const PausedWriter&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it got as far as the rename.
  bool paused() const { return paused_; }
  // The temporary file it wrote.
  std::string temporary(const std::string& path) const { return path + ".tmp" + std::to_string(pid_); }
  // Ends it with SIGKILL; true once it is gone.
  bool Kill() { return End(SIGKILL) && WIFSIGNALED(status_); }
  // Lets it rename and end; true when its save succeeded.
  bool Finish() {
    const char c = 'g';
    return write(go_, &c, 1) == 1 && End(0) && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }

 private:
  bool End(int signal) {
    if (pid_ <= 0) return false;
    if (signal != 0) kill(pid_, signal);
    reaped_ = waitpid(pid_, &status_, 0) == pid_;
    return reaped_;
  }
  pid_t pid_ = -1;
  int go_ = -1;
  int status_ = 0;
  bool paused_ = false;
  bool reaped_ = false;
};

// A writer killed between writing the new save and putting it in place
// leaves the old save whole; the game still reads it.
TEST(SaveFile, WriterKilledBeforeTheRenameLeavesTheOldSave) {
  CareerFixture fx("korlu", 200, kLengths);
  fx.WriteSave(" 3 \r\n");
  PausedWriter writer(fx.SavePath(), SaveFileText(KorluRules(), {7, 0}));
  ASSERT_TRUE(writer.paused()) << "the writer never got as far as the rename";
  // The new save is complete beside the old one, but not yet in its place.
  EXPECT_EQ(ReadFile(writer.temporary(fx.SavePath())), " 7 \r\n");
  ASSERT_TRUE(writer.Kill());

  EXPECT_EQ(fx.ReadSave(), " 3 \r\n");
  const CareerRun run = fx.Run("100 esc\nonce on load savedgame.wav r\nonce on load introducing.wav ctrl+x");
  const auto bout = run.FindLoad("bout.wav", "GCue");
  ASSERT_TRUE(bout) << run.Text();
  EXPECT_TRUE(run.FindLoad("3.wav", "GCue", *bout));
  EXPECT_TRUE(run.warnings.empty());

  // The next save replaces the old one, and removes what the killed writer left.
  EXPECT_EQ(ReplaceFile(fx.SavePath(), " 4 \r\n"), "");
  EXPECT_EQ(fx.ReadSave(), " 4 \r\n");
  EXPECT_EQ(FilesIn(fx.work_dir()), std::vector<std::string>{"korlu.com"});
}

// Killed writers' temporary files never pile up: a save removes those beside
// its file whose writers are gone, and leaves alone a writer still at work
// and every file that is not such a temporary.
TEST(SaveFile, SaveRemovesOnlyTemporariesOfWritersThatAreGone) {
  CareerFixture fx("korlu", 200, kLengths);
  const std::string save = fx.SavePath();
  fx.WriteSave(" 3 \r\n");
  std::vector<std::string> gone;
  pid_t dead = 0;
  for (const std::int16_t level : {5, 6}) {
    PausedWriter killed(save, SaveFileText(KorluRules(), {level, 0}));
    ASSERT_TRUE(killed.paused());
    ASSERT_TRUE(killed.Kill());
    gone.push_back(killed.temporary(save));
    dead = killed.pid();
  }
  // Names that are not a writer's temporary of this save file.
  const std::vector<std::string> others = {"korlu.com.tmp", "korlu.com.tmp12x", "korlu.com.bak",
                                           "vennor.com.tmp" + std::to_string(dead)};
  for (const std::string& name : others) std::ofstream(fx.work_dir() + "/" + name) << "x";
  PausedWriter working(save, SaveFileText(KorluRules(), {8, 0}));
  ASSERT_TRUE(working.paused());

  EXPECT_EQ(ReplaceFile(save, " 4 \r\n"), "");
  EXPECT_EQ(fx.ReadSave(), " 4 \r\n");
  for (const std::string& temp : gone) EXPECT_FALSE(std::filesystem::exists(temp)) << temp;
  EXPECT_EQ(ReadFile(working.temporary(save)), " 8 \r\n") << "a writer at work keeps its file";
  for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(fx.work_dir() + "/" + name)) << name;

  ASSERT_TRUE(working.Finish());
  EXPECT_EQ(fx.ReadSave(), " 8 \r\n");
  EXPECT_FALSE(std::filesystem::exists(working.temporary(save)));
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
