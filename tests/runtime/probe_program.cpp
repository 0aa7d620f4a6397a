/*
 * Runs a test's script as a program on the virtual host and collects what it did. ProbeFolder::Run
 * turns a ProbeSetup into simulator options and parks the setup and the mark list in two
 * file-level pointers; Simulate then builds the program through MakeProbe, which reads them. The
 * program keeps references to both, so they must outlive the run, and two runs must not overlap
 * because they would share the pointers.
 */
#include "tests/runtime/probe_program.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ringcall::testing {

namespace {

// The run being set up: RunProgram takes a plain factory function.
const ProbeSetup* g_setup = nullptr;
std::vector<Mark>* g_marks = nullptr;

std::unique_ptr<Program> MakeProbe(Runtime& runtime) {
  return std::make_unique<ProbeProgram>(runtime, *g_setup, *g_marks);
}

}  // namespace

ProbeProgram::ProbeProgram(Runtime& runtime, const ProbeSetup& setup, std::vector<testing::Mark>& marks)
    : Program(runtime), setup_(setup), marks_(marks) {}

void ProbeProgram::OnKey(KeyDown key) {
  GKeyCode = key.code;
  GShift = key.mask;
  if (setup_.on_key) setup_.on_key(*this, key);
}

void ProbeProgram::Mark(const std::string& label) { marks_.push_back({label, GetTickCount(), runtime().latch}); }

// When a label was passed more than once, the first mark counts. After a failure the empty static
// mark keeps the returned reference valid, so the test goes on and its later checks see tick 0.
const Mark& ProbeRun::At(const std::string& label) const {
  for (const Mark& m : marks) {
    if (m.label == label) return m;
  }
  ADD_FAILURE() << "the script never reached mark '" << label << "'";
  static const Mark none{};
  return none;
}

bool ProbeRun::Has(const std::string& label) const {
  for (const Mark& m : marks) {
    if (m.label == label) return true;
  }
  return false;
}

ProbeFolder::ProbeFolder() {
  for (int ms : {100, 300, 500, 1000})
    sounds_.AddTone("t" + std::to_string(ms) + ".wav", ToneSpec{.ms = ms, .rate = 48000});
  for (const std::string& name : PlayerKeySounds("probe")) {
    sounds_.AddTone(name, ToneSpec{.ms = name == "probehelp.wav" ? 2000 : 200, .rate = 48000, .hz = kPlayerKeyHz});
  }
}

ProbeRun ProbeFolder::Run(const ProbeSetup& setup) const {
  ProbeRun run;
  TraceRecorder recorder(run.events);
  std::ostringstream trace;
  SimulationOptions options;
  options.host.folder = sounds_.path();
  options.host.seed = setup.seed;
  options.host.max_ms = setup.max_ms;
  options.host.settings_path = setup.settings;
  options.host.wav_path = setup.wav;
  options.keys = ParseKeyScript(setup.keys);
  options.trace = &trace;
  WarningCollector warnings(run.warnings);
  options.agents = {&recorder, &warnings};
  g_setup = &setup;
  g_marks = &run.marks;
  run.result = Simulate(MakeProbe, options);
  g_setup = nullptr;
  g_marks = nullptr;
  run.trace = trace.str();
  return run;
}

}  // namespace ringcall::testing
