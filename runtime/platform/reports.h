#pragma once
// Reports a player must know about (a failure that stops the program, a
// warning it goes on after) are heard as well as shown: spoken through the
// desktop's speech service, and shown in a box that takes the keyboard focus,
// closes on Enter or Escape, and never holds the program without end.
#include <chrono>
#include <string>

namespace ringcall {

// The words a listener hears for a report line of `program`.
std::string SpokenReport(const std::string& program, const std::string& line, bool failure);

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

// Speaks lines through speech-dispatcher (loaded at run time, so programs
// start where it is missing), or, when no speech service answers, through an
// espeak-ng process that never outlives the program.
class Speech {
 public:
  explicit Speech(std::string client_name);
  ~Speech();  // ends a speaking helper process still running
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Starts speaking `text`; returns at once.
  void Say(const std::string& text);
  // Waits until a helper process has finished speaking, at most `limit`, or
  // until `signals` reports a request to end.
  void Finish(std::chrono::milliseconds limit, const ReportSignals& signals);

 private:
  void StopHelper();
  std::string client_name_;
  long helper_ = -1;  // process id of the speaking helper; -1: none
};

// Shows `text` in a box captioned `title` that takes the keyboard focus and
// closes on Enter, Escape or Space, on its close button, after `limit`, or
// when `signals` reports a request to end. Returns false at once, without
// waiting, where no box can be shown (no display).
bool ShowReportBox(const std::string& title, const std::string& text, std::chrono::milliseconds limit,
                   const ReportSignals& signals);

#ifdef __EMSCRIPTEN__
// On a web page: hands the report `line` to the page (Module.ringcallReport),
// which shows it in its alert region and speaks it.
void ReportOnPage(const std::string& line, bool failure);
#endif

}  // namespace ringcall
