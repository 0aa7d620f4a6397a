#pragma once
// A program: its load script, its key handler and its buffer flags.
#include <memory>
#include <string>

#include "runtime/host.h"
#include "runtime/script.h"

namespace ringcall {

class Program : public Script {
 public:
  using Script::Script;

  // The flags of the buffer description every load uses.
  virtual int BufferFlags() const = 0;
  // The load script, run once the window is shown and the device is open.
  virtual void Run() = 0;
  // The key handler: latches the key-down and applies the program's hot keys.
  virtual void OnKey(KeyDown key) = 0;
  // What the player's own keys need to know of the program: its spoken help,
  // its background sounds and the keys that leave it (none by default).
  virtual PlayerKeyFacts FactsForPlayerKeys() const { return {}; }
};

using ProgramFactory = std::unique_ptr<Program> (*)(Runtime&);

// Runs a program on `host` from start-up to its end. Returns the exit status:
// 0 after EndProgram; 1 after a failure, which `host` has reported.
int RunProgram(Host& host, ProgramFactory make);

}  // namespace ringcall
