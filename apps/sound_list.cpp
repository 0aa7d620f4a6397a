// Prints every sound file a program can load, one name a line: the files its
// start-up check visits, and so exactly what its web data package holds.
//   sound_list PROGRAM
#include <cstdio>
#include <string>

#include "apps/programs.h"

int main(int argc, char** argv) {
  const ringcall::ProgramInfo* program = argc == 2 ? ringcall::FindProgram(argv[1]) : nullptr;
  if (program == nullptr || program->sounds == nullptr) {
    std::fprintf(stderr, "usage: sound_list korlu|vennor|draxil|korlusounds|duophon\n");
    return 2;
  }
  for (const std::string& name : program->sounds()) std::printf("%s\n", name.c_str());
  return 0;
}
