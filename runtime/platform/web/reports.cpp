// Reports on the web: the page shows each line in its alert region and speaks
// it with the browser's speech synthesis, so there is no speech helper or
// report box here.
#include <emscripten.h>

#include "runtime/platform/reports.h"

namespace ringcall {

namespace {
EM_JS(void, ringcall_report, (const char* kind, const char* text), {
  if (typeof Module.ringcallReport == "function") Module.ringcallReport(UTF8ToString(kind), UTF8ToString(text));
});
}  // namespace

void ReportOnPage(const std::string& line, bool failure) {
  ringcall_report(failure ? "failure" : "warning", line.c_str());
}

// The host keeps a Speech, which on the web never speaks.
Speech::Speech(std::string client_name) : client_name_(std::move(client_name)) {}
Speech::~Speech() = default;

}  // namespace ringcall
