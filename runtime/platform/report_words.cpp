#include "runtime/platform/reports.h"

namespace ringcall {

std::string SpokenReport(const std::string& program, const std::string& line, bool failure) {
  // The report line itself, word for word, after a few words that say what
  // kind of report it is: a listener cannot glance at a caption.
  return program + (failure ? " has stopped. " : " warning. ") + line;
}

}  // namespace ringcall
