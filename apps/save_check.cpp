// The career games' check of a save file, for the web pages (save_check.js, a
// module of its own, so that a page has it before any program is started): a
// save file the player loads is checked here before the page keeps it, and the
// level of a save the program has just written is read here for the page to
// show. The browser checks with the desktop's code and words, not a copy.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "career/ruleset.h"
#include "career/save_file.h"

namespace {

std::string answer;

}  // namespace

// Checks the `length` bytes at `bytes` as a save file of `program` ("korlu" or
// "vennor") named `file`. Returns "ok LEVEL MINUTES" for a valid career
// (MINUTES is 0 in korlu), otherwise "bad " and the game's own warning for that
// file. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ringcall_check_save(const char* program, const char* file,
                                                                const char* bytes, int length) {
  using namespace ringcall::career;
  const std::string_view name(program);
  const Ruleset* rules = name == KorluRules().program    ? &KorluRules()
                         : name == VennorRules().program ? &VennorRules()
                                                         : nullptr;
  if (rules == nullptr) {
    answer = "bad " + std::string(name) + " keeps no save file";
    return answer.c_str();
  }
  const SaveFileContent content =
      CheckSaveFileBytes(*rules, std::string_view(bytes, static_cast<std::size_t>(length > 0 ? length : 0)));
  if (content.status == SaveRead::kLoaded) {
    answer = "ok " + std::to_string(content.career.level) + " " + std::to_string(content.career.minutes);
  } else {
    answer = "bad " + UnusedSaveWarning(file, content);
  }
  return answer.c_str();
}
