// Reports on the web: the page shows each line in its alert region and speaks
// it with the browser's speech synthesis, so there is no speech helper or
// report box here.
#include "runtime/platform/reports.h"

extern "C" {
// platform.js: hands `text` to the page's Module.ringcallReport(kind, text).
void ringcall_report(const char* kind, const char* text);
}

namespace ringcall {

struct Reporter::Parts {};

Reporter::Reporter(std::string program) : program_(std::move(program)) {}

Reporter::~Reporter() = default;

ReportOutcome Reporter::Report(const std::string& line, bool failure, bool /*box*/) {
  ringcall_report(failure ? "failure" : "warning", line.c_str());
  return {};
}

}  // namespace ringcall
