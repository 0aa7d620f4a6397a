/*
 * Lets both careers be created like any other program, but each one throws ProgramFailure with its
 * own name as soon as Run is called, and their sound lists are empty.
 */
#include "career/placeholder.h"

#include "runtime/failure.h"

namespace ringcall::career {

namespace {
class NotBuiltYet final : public Program {
 public:
  NotBuiltYet(Runtime& runtime, const char* name) : Program(runtime), name_(name) {}
  int BufferFlags() const override { return buffer_flags::kAll; }
  void OnKey(KeyDown) override {}
  void Run() override { throw ProgramFailure(std::string(name_) + " is not built yet"); }

 private:
  // Not owned: the text must outlive the program, as the literals passed by both factories do.
  const char* name_;
};
}  // namespace

std::unique_ptr<Program> MakeKorlu(Runtime& runtime) { return std::make_unique<NotBuiltYet>(runtime, "korlu"); }
std::unique_ptr<Program> MakeVennor(Runtime& runtime) { return std::make_unique<NotBuiltYet>(runtime, "vennor"); }
std::vector<std::string> KorluSounds() { return {}; }
std::vector<std::string> VennorSounds() { return {}; }

}  // namespace ringcall::career
