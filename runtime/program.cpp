#include "runtime/program.h"

#include <exception>
#include <new>

#include "runtime/failure.h"

namespace ringcall {

int RunProgram(Host& host, ProgramFactory make) {
  try {
    Runtime runtime(host);
    std::unique_ptr<Program> program = make(runtime);
    runtime.SetKeyHandler([&program](KeyDown key) { program->OnKey(key); });
    // Start-up: the window, then the device bound to it, then the buffer flags;
    // no sound is loaded and no event pumped before that.
    host.Open();
    runtime.sound().SetBufferFlags(program->BufferFlags());
    runtime.player_keys().Start(program->FactsForPlayerKeys());
    runtime.RunScripts([&program] { program->Run(); });
  } catch (const ProgramEnded&) {
    return 0;
  } catch (const ProgramFailure& failure) {
    host.ReportFailure(failure.what());
    return 1;
  } catch (const std::bad_alloc&) {
    host.ReportFailure("out of memory");
    return 1;
  } catch (const std::exception& error) {
    host.ReportFailure(error.what());
    return 1;
  }
  return 0;  // not reached: RunScripts only ends by an exception
}

}  // namespace ringcall
