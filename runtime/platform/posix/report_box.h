#pragma once
// The parts of a report on Linux and other POSIX systems: the signals that
// end it, and the box drawn with Xlib (report_box_x11.cpp).
#include <chrono>
#include <string>

namespace ringcall {

// Catches SIGTERM and SIGINT for as long as it lives, so that a report in
// progress can end the program cleanly; the previous handlers come back after.
class ReportSignals {
 public:
  ReportSignals();
  ~ReportSignals();
  ReportSignals(const ReportSignals&) = delete;
  ReportSignals& operator=(const ReportSignals&) = delete;
  // True once SIGTERM or SIGINT arrived.
  bool requested() const;

 private:
  struct Saved;
  Saved* saved_;
};

// Shows `text` in a box captioned `title` that takes the keyboard focus and
// closes on Enter, Escape or Space, on its close button, after `limit`, or
// when `signals` reports a request to end. Returns false at once, without
// waiting, where no box can be shown (no display).
bool ShowReportBox(const std::string& title, const std::string& text, std::chrono::milliseconds limit,
                   const ReportSignals& signals);

}  // namespace ringcall
