// Reports on Windows: screen readers read the system's message box, its
// caption first, so the box is the report; no separate speech. The caption
// says what kind of report it is, in the words the other platforms speak
// ("korlu has stopped", "korlu warning"), and the icon shows it too.
#include <windows.h>

#include <csignal>

#include "runtime/platform/reports.h"
#include "runtime/platform/windows/wide.h"

namespace ringcall {

namespace {

volatile std::sig_atomic_t g_end_requested = 0;
void OnEndSignal(int) { g_end_requested = 1; }

using platform::windows::Wide;

// The words before the line: the caption of the box.
std::string ReportCaption(const std::string& program, bool failure) {
  return program + (failure ? " has stopped" : " warning");
}

}  // namespace

struct Reporter::Parts {};

Reporter::Reporter(std::string program) : program_(std::move(program)) {}

Reporter::~Reporter() = default;

ReportOutcome Reporter::Report(const std::string& line, bool failure, bool box) {
  if (!box) return {};
  // Ctrl+C and Ctrl+Break in the console while the box is up end the program.
  g_end_requested = 0;
  const auto term = std::signal(SIGTERM, &OnEndSignal);
  const auto interrupt = std::signal(SIGINT, &OnEndSignal);
  // Returns when the player has closed the box (Enter or Escape), or at once
  // where no box can be shown.
  MessageBoxW(nullptr, Wide(line).c_str(), Wide(ReportCaption(program_, failure)).c_str(),
              MB_OK | (failure ? MB_ICONERROR : MB_ICONWARNING) | MB_SETFOREGROUND | MB_TOPMOST);
  std::signal(SIGTERM, term);
  std::signal(SIGINT, interrupt);
  return {.box_closed = true, .end_requested = g_end_requested != 0};
}

}  // namespace ringcall
