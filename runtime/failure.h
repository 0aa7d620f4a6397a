#pragma once
// The ways a program run stops other than by running on.
#include <stdexcept>
#include <string>

namespace ringcall {

// A failure that stops the program with a one-line report: a sound file that
// cannot be loaded, no sound device, a control the buffer flags do not grant.
class ProgramFailure : public std::runtime_error {
 public:
  explicit ProgramFailure(const std::string& message) : std::runtime_error(message) {}
};

// Thrown by EndProgram: unwinds everything still running and ends the run.
// Deliberately not a std::exception, so that nothing catches it by accident.
struct ProgramEnded {};

}  // namespace ringcall
