/*
 * Writes a shell script that poses as espeak-ng into a temporary folder, builds the environment
 * that makes a child process find it, and reads back the log it appends to.
 */
#include "tests/runtime/hosts/real/fake_speech.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"

namespace ringcall::testing {

FakeSpeech::FakeSpeech(bool dispatcher_answers, int espeak_seconds) : dispatcher_answers_(dispatcher_answers) {
  const std::string script = folder_.PathOf("espeak-ng");
  std::ofstream out(script);
  // The shell records its own process id, then exec puts sleep in its place under that same id, so
  // the pid file names the process that goes on "speaking".
  out << "#!/bin/sh\n"
         "[ \"$1\" = \"--\" ] && shift\n"
         "printf 'espeak-ng: %s\\n' \"$1\" >> \"$FAKE_SPEECH_LOG\"\n"
         "echo $$ > \""
      << EspeakPidFile() << "\"\n"
      << "exec sleep " << espeak_seconds << "\n";
  out.close();
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<std::string> FakeSpeech::Env() const {
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      "LD_LIBRARY_PATH=" RINGCALL_FAKE_SPEECHD_DIR,
      "FAKE_SPEECH_LOG=" + folder_.PathOf("heard.txt"),
      "PATH=" + folder_.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
  };
  if (!dispatcher_answers_) env.push_back("FAKE_SPEECHD_DOWN=1");
  return env;
}

std::vector<std::string> FakeSpeech::Heard() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(folder_.PathOf("heard.txt")));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace ringcall::testing
