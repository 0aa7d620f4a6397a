#pragma once
// The save file that carries a career from one run to the next: one text line
// in the current directory. korlu keeps the level (" 5 " CR LF); vennor keeps
// the level and the round minutes on the one line (" 3  2 " CR LF).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "career/ruleset.h"

namespace ringcall::career {

// What a save file holds. `minutes` is vennor's round length; korlu keeps none.
struct SavedCareer {
  std::int16_t level = 0;
  std::int16_t minutes = 0;
  friend bool operator==(const SavedCareer&, const SavedCareer&) = default;
};

// How reading a save file went.
enum class SaveRead {
  kLoaded,   // it held a valid career
  kMissing,  // there is no save file: nothing was ever saved here
  kBad,      // it could not be read, or holds no valid career
};

struct SaveFileContent {
  SaveRead status = SaveRead::kMissing;
  SavedCareer career;  // valid only when kLoaded
  std::string fault;   // what was wrong, when kBad
};

// The bytes the game writes: each number in decimal with one leading space (a
// minus sign in its place for a negative number) and one trailing space, the
// level first, then CR LF.
std::string SaveFileText(const Ruleset& rules, const SavedCareer& career);

// Reads the numbers of a save file's text: a UTF-8 byte-order mark at its very
// start and leading spaces are skipped, and a number ends at a space, a comma
// or the end of a line. A career is valid with a level of 1 up to the
// championship level and, in vennor, 1 to 3 minutes; anything else after the
// numbers is ignored.
SaveFileContent ParseSaveFile(const Ruleset& rules, std::string_view text);

// The warning for a save file that holds no valid career, as the game gives
// it when it reads one: "korlu.com: holds level 12, outside 1 to 9; the saved
// career is not used".
std::string UnusedSaveWarning(std::string_view file, const SaveFileContent& content);

// Reads and checks the save file at `path`.
SaveFileContent ReadSaveFileAt(const Ruleset& rules, const std::string& path);

// The same check on a whole file's bytes read elsewhere (the web page hands
// over a file the player loads): only their start is read, as from a file.
SaveFileContent CheckSaveFileBytes(const Ruleset& rules, std::string_view bytes);

// Replaces the file at `path` with `bytes` so that it is never seen half
// written: the bytes go to a temporary file beside it (named for the process,
// "korlu.com.tmp1234"; one left by a writer that was killed is removed by the
// next save), which is flushed to the disk and then renamed over the old file.
// Returns an empty string on success, otherwise what failed; the old file is
// then untouched and the temporary file removed. `before_rename` runs once the
// temporary file is complete (a test uses it to stop the process at that moment).
std::string ReplaceFile(const std::string& path, std::string_view bytes,
                        const std::function<void()>& before_rename = {});

}  // namespace ringcall::career
