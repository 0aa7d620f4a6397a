#pragma once
// The entry point of every program on the real host. It needs no SDL header,
// so a program's main includes only this.
#include <string>
#include <vector>

#include "runtime/program.h"

namespace ringcall {

// What the real host needs to know of a program at start-up.
struct RealProgram {
  const char* name;                      // prefixes reports; names the program to the sound system
  ProgramFactory make;                   // the program itself
  std::vector<std::string> (*sounds)();  // every sound file it can load; nullptr: none known
};

// Runs `program` on the real host with the process's command line: the entry
// point of every program.
int RunOnRealHost(const RealProgram& program, int argc, char** argv);

}  // namespace ringcall
