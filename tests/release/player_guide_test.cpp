// The plain-text player guide of the Windows release (README.txt), written
// from README.md by cmake/player_guide.cmake: lines a screen reader reads one
// at a time, none wider than 80 columns, and nothing of Markdown's marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

// The guide written from `readme` (a file), at `width` columns when given.
std::string GuideOf(const std::string& readme, int width = 0) {
  TempFolder folder;
  const std::string out = folder.PathOf("README.txt");
  ChildRun run;
  run.argv = {RINGCALL_CMAKE, "-DREADME=" + readme, "-DOUT=" + out};
  if (width > 0) run.argv.push_back("-DWIDTH=" + std::to_string(width));
  run.argv.insert(run.argv.end(), {"-P", RINGCALL_PLAYER_GUIDE_SCRIPT});
  run.output_folder = folder.path();
  const ChildResult result = RunChild(run);
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return ReadAll(out);
}

// The same from Markdown text, with a developers' part after it.
std::string GuideOfText(const std::string& markdown, int width) {
  TempFolder folder;
  std::ofstream(folder.PathOf("README.md")) << markdown << "\n## For developers\n\nNot for players.\n";
  return GuideOf(folder.PathOf("README.md"), width);
}

// Characters, not bytes: the guide has ¾ and ½ in it.
std::size_t Columns(const std::string& line) {
  std::size_t count = 0;
  for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The guide's list items, each joined back into one line from its wrapped lines.
std::vector<std::string> Items(const std::string& guide) {
  std::vector<std::string> items;
  for (const std::string& line : Lines(guide)) {
    if (line.starts_with("- ")) {
      items.push_back(line.substr(2));
    } else if (line.starts_with("  ") && !items.empty()) {
      items.back().append(" ").append(line, 2);
    } else {
      items.emplace_back();  // anything else ends the item before it
    }
  }
  return items;
}

TEST(PlayerGuide, ReadmeBecomesLinesOfAtMostEightyColumnsWithCrlfEnds) {
  const std::string guide = GuideOf(RINGCALL_README);
  ASSERT_GT(guide.size(), 1000u);
  for (std::size_t at = guide.find('\n'); at != std::string::npos; at = guide.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && guide[at - 1] == '\r') << "a line end without CR at byte " << at;
  }
  for (const std::string& line : Lines(guide)) EXPECT_LE(Columns(line), 80u) << line;
}

// Every punch of the README's one-line-per-punch list is one item of the
// guide, word for word, and no table row is flattened into cells joined by
// commas (the cells have commas of their own).
TEST(PlayerGuide, ReadmePunchListKeepsOneItemPerPunch) {
  std::ifstream in(RINGCALL_README);
  std::vector<std::string> punches;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, std::regex("^- Punch [1-9], "))) punches.push_back(line.substr(2));
  }
  ASSERT_EQ(punches.size(), 9u);
  const std::string guide = GuideOf(RINGCALL_README);
  const std::vector<std::string> items = Items(guide);
  for (const std::string& punch : punches) {
    EXPECT_NE(std::find(items.begin(), items.end(), punch), items.end()) << "not an item of the guide: " << punch;
  }
  for (const std::string& line : Lines(guide)) {
    EXPECT_EQ(line.find("|"), std::string::npos) << line;
    EXPECT_FALSE(line.starts_with("1 left jab to the body, ")) << "a table row flattened: " << line;
  }
}

// Players on Windows start the programs as korlu.exe and set variables with
// cmd's `set`, not with a POSIX shell's syntax.
TEST(PlayerGuide, ReadmeGivesTheSoundPeriodForWindowsToo) {
  const std::string guide = GuideOf(RINGCALL_README);
  for (const char* line :
       {"    korlu.exe --period 1024", "    set RINGCALL_PERIOD=1024", "    ./korlu --period 1024"}) {
    const std::vector<std::string> lines = Lines(guide);
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

struct GuideCase {
  const char* what;
  const char* markdown;
  const char* plain;  // at 40 columns, LF line ends
};

// clang-format off
const GuideCase kCases[] = {
  {"a paragraph is joined and wrapped again, whatever its source lines",
   "One two three four five six seven eight nine ten eleven twelve\nthirteen.\nFourteen fifteen.\n",
   "One two three four five six seven eight\nnine ten eleven twelve thirteen.\nFourteen fifteen.\n"},
  {"a list item wraps under its own text",
   "- Ctrl+G: drop the left arm when the jab comes to the body from the left.\n- Short.\n",
   "- Ctrl+G: drop the left arm when the jab\n  comes to the body from the left.\n- Short.\n"},
  {"a numbered item and an indented continuation line",
   "1. First step of a longer sequence that needs\n   two lines.\n",
   "1. First step of a longer sequence that\n   needs two lines.\n"},
  {"a table's rows become items whose cells are named by the headings",
   "| punch | what you hear |\n|---|---|\n| 1 jab | footstep left, jab, low |\n| 9 uppercut | in the middle |\n",
   "- punch: 1 jab; what you hear: footstep\n  left, jab, low\n- punch: 9 uppercut; what you hear: in\n  the middle\n"},
  {"marks a screen reader would read out are dropped",
   "## Keys\n\nPress **Enter** or `Escape`; see [the guide](docs/guide.md).\n",
   "Keys\n\nPress Enter or Escape; see the guide\n(docs/guide.md).\n"},
  {"semicolons and square brackets survive",
   "a; b [c] d;\n",
   "a; b [c] d;\n"},
  {"a fenced code line is kept, and broken with a backslash only where too long",
   "```sh\ncmake -S . -B build && cmake --build build -j 2 && ./build/bin/korlu\nls\n```\n",
   "cmake -S . -B build && cmake --build \\\n    build -j 2 && ./build/bin/korlu\nls\n"},
  {"an indented code block is kept apart from the paragraph before it",
   "Run:\n\n    korlu.exe --period 1024\n    set RINGCALL_PERIOD=1024\n\nThen play.\n",
   "Run:\n\n    korlu.exe --period 1024\n    set RINGCALL_PERIOD=1024\n\nThen play.\n"},
  {"a part marked as not in README.txt is left out",
   "Before.\n\n<!-- begin: not in README.txt -->\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
   "<!-- end: not in README.txt -->\n\nAfter.\n",
   "Before.\n\nAfter.\n"},
  {"a word longer than a line stays whole",
   "See https://example.invalid/a/very/long/address/that/cannot/be/broken for more.\n",
   "See\nhttps://example.invalid/a/very/long/address/that/cannot/be/broken\nfor more.\n"},
};
// clang-format on

TEST(PlayerGuide, MarkdownBecomesWrappedPlainText) {
  for (const GuideCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string want;
    for (const char* p = c.plain; *p != '\0'; ++p) want += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    EXPECT_EQ(GuideOfText(c.markdown, 40), want);
  }
}

}  // namespace
}  // namespace ringcall::testing
