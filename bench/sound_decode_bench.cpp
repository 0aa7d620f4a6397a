// What decoding a program's sounds costs, on the pack as built: for each
// program, the start-up check of its catalogue and the decoding of every
// sound it can load (what a host that decodes ahead, the web page, does
// before the first sound), as the median of several rounds, with the seconds
// of sound decoded and the times real time. The files are read from a warm
// file cache.
//
//   build/bench/sound_decode_bench [--folder DIR] [--rounds N] [PROGRAM...]
//
// DIR is the program folder (default: the folder of this build's programs,
// bin/); give it the build's WAV files (build/tools/soundpack/wav) to compare
// with the pack before it was compressed. The web build of this benchmark
// (tools/build-web.sh --bench) reads the program's data package at /ringcall,
// run by bench/web/measure.mjs decode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/programs.h"
#include "runtime/audio/resampler.h"
#include "runtime/audio/sound_catalogue_check.h"
#include "runtime/audio/sound_loader.h"
#include "runtime/platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = RINGCALL_BENCH_DEFAULT_FOLDER;
  int rounds = 5;
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--folder" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      chosen.push_back(arg);
    } else {
      std::fprintf(stderr, "usage: sound_decode_bench [--folder DIR] [--rounds N] [PROGRAM...]\n");
      return 2;
    }
  }
  for (const ringcall::ProgramInfo& program : ringcall::AllPrograms()) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), program.name) == chosen.end()) continue;
    const std::vector<std::string> names = program.sounds();
    const auto problems = ringcall::CheckSoundFiles(folder, names);
    if (!problems.empty()) {
      std::fprintf(stderr, "%s\n", ringcall::DescribeSoundFileProblems(problems).c_str());
      return 1;
    }
    std::vector<double> check_ms, load_ms, doubled_ms;
    double seconds = 0;
    for (int r = 0; r < rounds; ++r) {
      const auto t0 = Clock::now();
      ringcall::CheckSoundFiles(folder, names);
      const auto t1 = Clock::now();
      std::vector<std::shared_ptr<const ringcall::SoundData>> sounds;
      for (const std::string& name : names) {
        sounds.push_back(ringcall::LoadSoundFile(folder + ringcall::platform::kPathSeparator + name));
      }
      const auto t2 = Clock::now();
      // The part of loading that is the same for every format: the copy at
      // twice the rate, made again here from the decoded samples.
      double doubling = 0;
      seconds = 0;
      for (const auto& sound : sounds) {
        ringcall::SoundData copy{sound->samples, sound->channels, sound->rate, sound->frames, {}};
        const auto d0 = Clock::now();
        ringcall::resampler::AddDoubled(copy);
        doubling += Ms(Clock::now() - d0);
        seconds += sound->seconds();
      }
      check_ms.push_back(Ms(t1 - t0));
      load_ms.push_back(Ms(t2 - t1));
      doubled_ms.push_back(doubling);
    }
    const double load = Median(load_ms);
    const double doubled = Median(doubled_ms);
    std::printf(
        "%-12s %3zu sounds, %6.1f s of sound: start-up check %6.2f ms; loading all %7.1f ms: reading and decoding "
        "%7.1f ms (%5.0fx real time), the copies at twice the rate %6.1f ms\n",
        std::string(program.name).c_str(), names.size(), seconds, Median(check_ms), load, load - doubled,
        seconds * 1000.0 / (load - doubled), doubled);
    std::fflush(stdout);
  }
  return 0;
}
