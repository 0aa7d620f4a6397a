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

// Opens the file each of `names` stands for in `folder` (the WAV file, or
// the Ogg Vorbis file of the same stem: FindSoundFile) and reads its headers,
// never decoding its sound. A WAV file: the RIFF chunk headers and the format
// chunk (the file is a WAV file whose chunks fit inside it, with a format the
// loader accepts and a data chunk). An Ogg Vorbis file: every page and its
// checksum, and the Vorbis headers. Returns one entry per file that fails, in
// catalogue order, with the path of the file that failed.
std::vector<SoundFileProblem> CheckSoundFiles(const std::string& folder, const std::vector<std::string>& names);

// One report line for the problems found: the path and reason of every file.
std::string DescribeSoundFileProblems(const std::vector<SoundFileProblem>& problems);

}  // namespace ringcall
