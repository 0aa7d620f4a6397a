// Reports on Windows: screen readers read the system's message box, so the
// box is the report; no separate speech.
#include <csignal>

#include "runtime/platform/platform.h"
#include "runtime/platform/reports.h"

namespace ringcall {

namespace {
volatile std::sig_atomic_t g_end_requested = 0;
void OnEndSignal(int) { g_end_requested = 1; }
}  // namespace

struct ReportSignals::Saved {
  void (*term)(int) = SIG_DFL;
  void (*interrupt)(int) = SIG_DFL;
};

ReportSignals::ReportSignals() : saved_(new Saved) {
  g_end_requested = 0;
  saved_->term = std::signal(SIGTERM, &OnEndSignal);
  saved_->interrupt = std::signal(SIGINT, &OnEndSignal);
}

ReportSignals::~ReportSignals() {
  std::signal(SIGTERM, saved_->term);
  std::signal(SIGINT, saved_->interrupt);
  delete saved_;
}

bool ReportSignals::requested() const { return g_end_requested != 0; }

Speech::Speech(std::string client_name) : client_name_(std::move(client_name)) {}
Speech::~Speech() = default;
void Speech::Say(const std::string&) {}
void Speech::Finish(std::chrono::milliseconds, const ReportSignals&) {}
void Speech::StopHelper() {}

bool ShowReportBox(const std::string& title, const std::string& text, std::chrono::milliseconds, const ReportSignals&) {
  platform::ShowMessageBox(title, text, false, nullptr);
  return true;
}

}  // namespace ringcall
