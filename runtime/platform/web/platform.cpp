// The platform layer of the web build (emscripten, -sASYNCIFY). The program
// runs on the page's one thread, the thread that also delivers keys and runs
// SDL's audio callback, so every wait gives it back to the browser through an
// asynchronous sleep instead of spinning; a key or a sound's end ends a wait
// for events at once. The JavaScript half, and what the page and the program
// share on `Module`, is in platform.js beside this file.
#include <SDL.h>
#include <emscripten.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/posix/files.h"

// platform.js
extern "C" {
void ringcall_install_page_hooks();
void ringcall_watch_sound_output(int period_frames);
int ringcall_key_modifiers(int ctrl, int shift, int alt, int num);
void ringcall_sleep(double until_ms, int wakeable);
void ringcall_wake();
void ringcall_end(int status);
void ringcall_sound_loaded(const char* name);
void ringcall_files_written();
}

namespace ringcall::platform {

const char kPathSeparator = '/';
const char* const kFolderEnds = "/";

// In a browser SDL's blocks are made on the page's main thread between the
// page's other work: at 256 frames some come after their playback time, a
// dropout, and 1024 frames leave a margin for slower computers and for a
// screen reader's work on the same thread. That thread also decodes, so every
// sound is decoded before the first plays, never in the middle of a bout.
const PlatformTraits kTraits{.default_period_frames = 1024, .decode_sounds_ahead = true};

namespace {

// Every event SDL queues passes here: a key-down gets the browser event's
// modifiers, and any event ends a wait for events.
int OnEventQueued(void*, SDL_Event* event) {
  if (event->type == SDL_KEYDOWN) {
    const Uint16 kept = event->key.keysym.mod & ~(KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_NUM);
    const int from_page = ringcall_key_modifiers(KMOD_LCTRL, KMOD_LSHIFT, KMOD_LALT, KMOD_NUM);
    event->key.keysym.mod = static_cast<Uint16>(kept | from_page);
  }
  // SDL queues a marker at the end of every poll; that is no event, and
  // waking for it would end every wait that follows a poll at once.
  if (event->type != SDL_POLLSENTINEL) ringcall_wake();
  return 1;
}

}  // namespace

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string ExecutableFolder() { return "/ringcall"; }

void PrepareProcess() {
  ringcall_install_page_hooks();
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#app");
  SDL_SetEventFilter(&OnEventQueued, nullptr);
}

void WaitForEvent(int ms) {
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  ringcall_sleep(emscripten_get_now() + ms, 1);
}

void WakeEventWait() { ringcall_wake(); }

void SleepUntil(std::chrono::steady_clock::time_point until) {
  // steady_clock is performance.now() here, so the two measure the same time.
  const double left_ms = std::chrono::duration<double, std::milli>(until - std::chrono::steady_clock::now()).count();
  if (left_ms > 0) ringcall_sleep(emscripten_get_now() + left_ms, 0);
}

void YieldWhenDue() { ringcall_sleep(emscripten_get_now(), 0); }

int RunToEnd(const std::function<int()>& program) {
  const int status = program();
  ringcall_end(status);
  return status;
}

void SoundOutputOpened(int period_frames) { ringcall_watch_sound_output(period_frames); }

void SoundLoaded(const std::string& name) { ringcall_sound_loaded(name.c_str()); }

int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes) {
  return posix::ReadFileStart(path, limit, bytes);
}

std::string ReplaceFileDurably(const std::string& path, std::string_view bytes,
                               const std::function<void()>& before_rename) {
  std::string error = posix::ReplaceFileDurably(path, bytes, before_rename);
  // The file is in the page's memory; the page writes it through to the
  // browser's storage, where the next visit finds it.
  if (error.empty()) ringcall_files_written();
  return error;
}

double ProcessorSeconds() { return posix::ProcessorSeconds(); }

}  // namespace ringcall::platform
