#pragma once
// Runs a program as a child process with a time limit, as a player's desktop
// would start it, and keeps what it wrote.
#include <chrono>
#include <string>
#include <vector>

namespace ringcall::testing {

struct ChildRun {
  std::vector<std::string> argv;             // argv[0] is looked up on PATH
  std::vector<std::string> set_env;          // "NAME=value"
  std::vector<std::string> unset_env;        // names removed from the environment
  std::chrono::milliseconds limit{60'000};   // killed (with its process group) after this
  std::chrono::milliseconds term_after{-1};  // if >= 0: SIGTERM to the child after this long
  std::string output_folder;                 // stdout and stderr land here as files
};

struct ChildResult {
  bool started = false;
  bool timed_out = false;
  bool exited = false;  // ended by exit() rather than a signal
  int status = -1;      // exit status when `exited`
  int signal = 0;       // the signal that ended it otherwise
  std::string out;
  std::string err;
  std::chrono::milliseconds took{0};
};

ChildResult RunChild(const ChildRun& run);

// The whole content of a file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// The lines of a text, without their line ends (LF or CRLF).
std::vector<std::string> Lines(const std::string& text);

// What a shell session printed as `name=value` at the start of a line: the
// value of the last such line, up to its line end; empty when it printed none.
std::string Value(const std::string& out, const std::string& name);

// What SDL's disk audio driver recorded into `path`: interleaved 32-bit floats.
std::vector<float> ReadRecording(const std::string& path);

// A 48 kHz stereo recording in 10 ms windows, each marked by where it is loud:
// L (left clearly louder), C (both sides alike), R (right clearly louder),
// ? (in between, such as a window where one sound hands over to the next),
// or . where neither side's RMS level reaches `quiet`.
std::string SideMarks(const std::vector<float>& stereo, double quiet);

}  // namespace ringcall::testing
