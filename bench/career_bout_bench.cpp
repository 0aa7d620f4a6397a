// How much faster than real time the simulator plays a whole korlu bout: a
// bot that defends every punch and never counters takes a level-1 bout all
// twelve rounds (36 minutes of rounds, with the breaks and bells around them),
// and the bout's virtual time is set against the wall time of the whole run.
//
//   career_bout_bench [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/programs.h"
#include "runtime/audio/wav_writer.h"

namespace {

using namespace ringcall;

// Every sound korlu can load, as a 200 ms tone, in a temporary folder.
std::string MakeToneFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ringcall-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  constexpr int kRate = 22050;
  std::vector<float> frames(2 * kRate / 5);
  for (std::size_t i = 0; i < frames.size() / 2; ++i) {
    frames[2 * i] = frames[2 * i + 1] =
        0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / kRate));
  }
  for (const std::string& name : FindProgram("korlu")->sounds()) {
    WavWriter out(pattern + "/" + name, kRate);
    out.Write(frames.data(), frames.size() / 2);
    out.Close();
  }
  return pattern;
}

// Notes when the bout's first round is announced and when its result begins.
class BoutClock : public SimulationAgent {
 public:
  void OnTrace(const TraceEvent& e) override {
    if (e.kind != TraceEvent::Kind::kLoad || e.channel != "GCue") return;
    if (e.text == "r1.wav" && first_round < 0) first_round = e.time;
    if (e.text == "r12.wav") last_round = true;
    if (e.text == "thewinner.wav" && result < 0) result = e.time;
  }
  Tick first_round = -1, result = -1;
  bool last_round = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string folder = MakeToneFolder();
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);  // no save file here: a new career at level 1

  BotOptions bot;
  bot.enabled = true;
  bot.skill = 1;
  bot.counter_skill = 0;
  std::vector<double> ratios;
  for (int i = 0; i < runs; ++i) {
    bot.seed = static_cast<std::uint64_t>(i) + 1;
    std::vector<std::unique_ptr<SimulationAgent>> agents = FindProgram("korlu")->agents(bot);
    BoutClock clock;
    SimulationOptions options;
    options.host.folder = folder;
    options.host.seed = bot.seed;
    options.host.max_ms = 4 * 3'600'000;
    options.keys = ParseKeyScript("once on load introduction.wav +10 esc\non load options.wav +10 ctrl+x\n");
    for (auto& a : agents) options.agents.push_back(a.get());
    options.agents.push_back(&clock);

    const auto start = std::chrono::steady_clock::now();
    const SimulationResult result = Simulate(FindProgram("korlu")->make, options);
    const double wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result.outcome != SimulationOutcome::kEnded || !clock.last_round || clock.result < 0) {
      std::fprintf(stderr, "run %d did not go the distance: %s\n", i + 1, result.failure.c_str());
      return 1;
    }
    const double bout_ms = static_cast<double>(clock.result - clock.first_round);
    ratios.push_back(bout_ms / wall_ms);
    std::printf(
        "run %d: bout %.1f virtual minutes, whole run %.1f virtual minutes, simulated in %.1f ms: %.0fx real time\n",
        i + 1, bout_ms / 60000, static_cast<double>(result.end_time) / 60000, wall_ms, bout_ms / wall_ms);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("median: a 12-round korlu bout simulates %.0fx faster than real time (goal: at least 1000x)\n",
              ratios[ratios.size() / 2]);

  std::filesystem::current_path(before);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
