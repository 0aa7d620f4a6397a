#pragma once
// Reports a player must know about (a failure that stops the program, a
// warning it goes on after) are heard as well as shown, each platform its own
// way: on Linux spoken through the desktop's speech service and shown in a box
// that takes the keyboard focus, closes on Enter or Escape, and never holds
// the program without end; on Windows in the system's message box, which
// screen readers read; on the web in the page's alert region, which the page
// also speaks. The host only says what to report.
#include <memory>
#include <string>

namespace ringcall {

// The words a listener hears for a report line of `program`.
std::string SpokenReport(const std::string& program, const std::string& line, bool failure);

// What came of a report.
struct ReportOutcome {
  // A box took the keyboard focus and is closed again: the program's window
  // takes the focus back.
  bool box_closed = false;
  // The player asked to end the program while the report was up (SIGTERM or
  // SIGINT, Ctrl+C in the terminal).
  bool end_requested = false;
};

class Reporter {
 public:
  // `program` names the program in the words of each report.
  explicit Reporter(std::string program);
  ~Reporter();  // a report still being spoken is cut short
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Reports `line`, a failure that stops the program or a warning. `box` asks
  // for a box the player closes (every failure asks for one). A failure's
  // report returns once it has been heard, within a limit, so that the
  // program ends after it.
  ReportOutcome Report(const std::string& line, bool failure, bool box);

 private:
  struct Parts;  // what a platform keeps between reports
  std::string program_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace ringcall
