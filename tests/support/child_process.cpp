/*
 * Starts a program with fork and exec, waits for it under a time limit, and reads back the two
 * files that caught its stdout and stderr. The remaining functions take such output apart: text
 * into lines and name=value pairs, raw bytes into float samples, and samples into a string with
 * one mark per 10 ms. RunChild polls in one loop that serves both the early SIGTERM and the final
 * SIGKILL. It reads the output files only after the child has been reaped.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace ringcall::testing {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline still counts: "a\nb" gives two lines. "a\n" gives one, because
    // `start` then equals the size and the loop ends.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Value(const std::string& out, const std::string& name) {
  const std::string key = name + "=";
  const std::vector<std::string> lines = Lines(out);
  // Walking backwards makes the last printed value win. The key includes '=', so a line "ab=1"
  // does not answer for "a".
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->starts_with(key)) return line->substr(key.size());
  }
  return "";
}

std::vector<float> ReadRecording(const std::string& path) {
  const std::string bytes = ReadAll(path);
  // The division drops a trailing partial sample: 10 bytes give 2 floats.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

std::string SideMarks(const std::vector<float>& stereo, double quiet) {
  constexpr std::size_t kWindow = 48000 / 100;
  std::string marks;
  for (std::size_t begin = 0; begin + 2 * kWindow <= stereo.size(); begin += 2 * kWindow) {
    double l = 0, r = 0;
    for (std::size_t i = begin; i < begin + 2 * kWindow; i += 2) {
      l += stereo[i] * stereo[i];
      r += stereo[i + 1] * stereo[i + 1];
    }
    l = std::sqrt(l / kWindow);
    r = std::sqrt(r / kWindow);
    // Quiet is tested first, so that near silence is not judged by a meaningless ratio. Levels of
    // 0.1 and 0.05 differ by a factor of 2, which is neither above 4 nor below 1.25, and give '?'.
    if (std::max(l, r) < quiet) marks += '.';
    else if (l > 4 * r) marks += 'L';
    else if (r > 4 * l) marks += 'R';
    else if (l < 1.25 * r && r < 1.25 * l) marks += 'C';
    else marks += '?';
  }
  return marks;
}

ChildResult RunChild(const ChildRun& run) {
  using Clock = std::chrono::steady_clock;
  ChildResult result;
  const std::string out_path = run.output_folder + "/child.out";
  const std::string err_path = run.output_folder + "/child.err";
  // These pointers borrow from the strings in `run.argv`, so no copy may replace those strings
  // before the exec. execvp needs the closing null pointer.
  std::vector<char*> argv;
  for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // The child: its own process group, so that a time-out ends everything it started.
    setpgid(0, 0);
    for (const std::string& name : run.unset_env) unsetenv(name.c_str());
    for (const std::string& entry : run.set_env) {
      const std::size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves without running the exit handlers or flushing the stdio buffers that fork
    // copied from the parent. The caller sees 126 when a file cannot be opened and 127 when exec
    // fails, both with `started` and `exited` true.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent sets the group as well as the child, so it exists whichever of them runs first; the
  // kill of `-pid` below depends on it.
  setpgid(pid, pid);
  result.started = true;

  bool termed = false;
  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    const auto elapsed = Clock::now() - start;
    if (!termed && run.term_after.count() >= 0 && elapsed >= run.term_after) {
      kill(pid, SIGTERM);
      termed = true;
    }
    if (elapsed >= run.limit) {
      result.timed_out = true;
      // A negative pid signals the whole process group, whereas the SIGTERM above goes to the
      // child alone. The blocking waitpid then collects the killed child, so no zombie stays and
      // `wstatus` is filled in for the code below.
      kill(-pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  if (WIFEXITED(wstatus)) {
    result.exited = true;
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.signal = WTERMSIG(wstatus);
  }
  result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  return result;
}

}  // namespace ringcall::testing
