// simulate: runs one of the five programs on the virtual host.
//
//   simulate PROGRAM [--keys FILE] [--trace FILE|-] [--wav FILE] [--folder DIR]
//                    [--seed N] [--max-ms N] [--bot SKILL] [--bot-counter SKILL]
//                    [--bot-delay MS] [--report FILE|-] [--settings FILE]
//
// Exit status: 0 when the program ended through EndProgram, 3 when --max-ms ran
// out, 1 when the program failed (the report is on stderr), 2 on a usage error.
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/programs.h"
#include "runtime/hosts/virtual/key_script.h"
#include "runtime/hosts/virtual/simulation.h"
#include "runtime/platform/platform.h"

namespace {

constexpr const char* kUsage =
    "usage: simulate PROGRAM [--keys FILE] [--trace FILE|-] [--wav FILE] [--folder DIR]\n"
    "                [--seed N] [--max-ms N] [--bot SKILL] [--bot-counter SKILL]\n"
    "                [--bot-delay MS] [--report FILE|-] [--settings FILE]\n"
    "PROGRAM is korlu, vennor, draxil, korlusounds or duophon.\n";

int Usage(const std::string& problem) {
  std::cerr << "simulate: " << problem << '\n' << kUsage;
  return 2;
}

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseSkill(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && out >= 0.0 && out <= 1.0;
  } catch (const std::exception&) {
    return false;
  }
}

std::string OwnFolder() { return ringcall::platform::ExecutableFolder(); }

}  // namespace

int main(int argc, char** argv) {
  using namespace ringcall;
  if (argc < 2) return Usage("no program given");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    std::cout << kUsage;
    return 0;
  }
  const ProgramInfo* program = FindProgram(name);
  if (program == nullptr) return Usage("unknown program '" + name + "'");

  SimulationOptions options;
  options.host.folder = OwnFolder();
  options.host.errors = &std::cerr;
  BotOptions bot;
  std::string keys_path, trace_path;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return Usage("missing value after " + flag);
    const std::string value = argv[++i];
    if (flag == "--keys") keys_path = value;
    else if (flag == "--trace") trace_path = value;
    else if (flag == "--wav") options.host.wav_path = value;
    else if (flag == "--folder") options.host.folder = value;
    else if (flag == "--settings") options.host.settings_path = value;
    else if (flag == "--seed") {
      if (!ParseNumber(value, options.host.seed)) return Usage("bad --seed '" + value + "'");
    } else if (flag == "--max-ms") {
      if (!ParseNumber(value, options.host.max_ms) || options.host.max_ms < 0)
        return Usage("bad --max-ms '" + value + "'");
    } else if (flag == "--bot") {
      if (!ParseSkill(value, bot.skill)) return Usage("bad --bot '" + value + "' (a probability from 0 to 1)");
      bot.enabled = true;
    } else if (flag == "--bot-counter") {
      if (!ParseSkill(value, bot.counter_skill))
        return Usage("bad --bot-counter '" + value + "' (a probability from 0 to 1)");
    } else if (flag == "--bot-delay") {
      if (!ParseNumber(value, bot.delay_ms) || bot.delay_ms < 0) return Usage("bad --bot-delay '" + value + "'");
    } else if (flag == "--report") {
      bot.report = value;
    } else {
      return Usage("unknown option " + flag);
    }
  }
  bot.seed = options.host.seed;

  if (!keys_path.empty()) {
    std::ifstream in(keys_path);
    if (!in) return Usage("cannot read key script " + keys_path);
    std::stringstream text;
    text << in.rdbuf();
    try {
      options.keys = ParseKeyScript(text.str());
    } catch (const std::invalid_argument& e) {
      return Usage(keys_path + ": " + e.what());
    }
  }

  std::vector<std::unique_ptr<SimulationAgent>> agents;
  if (bot.enabled || !bot.report.empty()) {
    if (program->agents == nullptr) return Usage("--bot and --report are not available for " + name);
    agents = program->agents(bot);
    for (auto& a : agents) options.agents.push_back(a.get());
  }

  std::ofstream trace_file;
  if (trace_path == "-") {
    options.trace = &std::cout;
  } else if (!trace_path.empty()) {
    trace_file.open(trace_path);
    if (!trace_file) return Usage("cannot write trace " + trace_path);
    options.trace = &trace_file;
  }

  SimulationResult result;
  try {
    result = Simulate(program->make, options);
  } catch (const std::exception& e) {
    std::cerr << "simulate: " << e.what() << '\n';
    return 1;
  }
  if (options.trace != nullptr) options.trace->flush();
  if (trace_file.is_open() && !trace_file) {
    std::cerr << "simulate: cannot write trace " << trace_path << '\n';
    return 1;
  }
  return result.exit_status;
}
