/*
 * Defines the same two functions as the real trainer, here with a program that throws
 * ProgramFailure when run and an empty sound list, so a build links one or the other.
 */
#include "trainer/placeholder.h"

#include "runtime/failure.h"

namespace ringcall::trainer {

namespace {
class NotBuiltYet final : public Program {
 public:
  using Program::Program;
  int BufferFlags() const override { return buffer_flags::kAll; }
  void OnKey(KeyDown) override {}
  void Run() override { throw ProgramFailure("draxil is not built yet"); }
};
}  // namespace

std::unique_ptr<Program> MakeDraxil(Runtime& runtime) { return std::make_unique<NotBuiltYet>(runtime); }
std::vector<std::string> DraxilSounds() { return {}; }

}  // namespace ringcall::trainer
