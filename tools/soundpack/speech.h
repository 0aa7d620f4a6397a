#pragma once
// Speech clips: the words of a manifest entry spoken by a Debian synthesizer
// (flite, festival or espeak-ng, run with an argument vector, never through a
// shell), then given the voice's character and finished like every other clip.
#include <string>

#include "tools/soundpack/dsp.h"
#include "tools/soundpack/manifest.h"

namespace ringcall::soundpack {

struct Clip {
  Samples samples;
  int rate = 22050;
};

// Runs a program with `args` (args[0] is looked up on PATH), output discarded;
// throws std::runtime_error when it cannot start or does not exit with 0.
void RunProgram(const std::vector<std::string>& args);

// `options` holds the entry's options over the voice's. `work` is a path
// prefix for the synthesizer's temporary file. The result is trimmed, at the
// voice's loudness, at the entry's rate (22050 Hz unless it says otherwise)
// and within its max length (spoken a little faster first, then its tail cut).
Clip SynthesizeSpeech(const Entry& entry, const Voice& voice, const Options& options, const std::string& work);

}  // namespace ringcall::soundpack
