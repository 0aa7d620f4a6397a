// What the desktop platforms (POSIX and Windows) share: the program has a
// thread of its own, so a wait sleeps it, and there is no page to tell.
#include <thread>

#include "runtime/platform/platform.h"

namespace ringcall::platform {

void SleepUntil(std::chrono::steady_clock::time_point until) { std::this_thread::sleep_until(until); }

void YieldWhenDue() {}

int RunToEnd(const std::function<int()>& program) { return program(); }

void SoundOutputOpened(int /*period_frames*/) {}

void SoundLoaded(const std::string& /*name*/) {}

std::unique_ptr<OwnSoundOutput> OpenOwnSoundOutput(Mixer& /*mixer*/) { return nullptr; }

}  // namespace ringcall::platform
