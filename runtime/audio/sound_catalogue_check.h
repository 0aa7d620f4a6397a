#pragma once
// The start-up look at every sound a program can load, so that a missing or
// damaged file is reported before the first sound rather than in the middle
// of a bout.
#include <string>
#include <vector>

namespace ringcall {

struct SoundFileProblem {
  std::string path;
  std::string reason;  // as the loader words it: "file not found", "not a RIFF WAVE file", ...
};

// Opens each file of `names` in `folder` and reads its RIFF chunk headers and
// format chunk, never its samples: the file exists, is readable, is a WAV
// file whose chunks fit inside it, with a format the loader accepts and a data
// chunk. Returns one entry per file that fails, in catalogue order.
std::vector<SoundFileProblem> CheckSoundFiles(const std::string& folder, const std::vector<std::string>& names);

// One report line for the problems found: the path and reason of every file.
std::string DescribeSoundFileProblems(const std::vector<SoundFileProblem>& problems);

}  // namespace ringcall
