#include "runtime/sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <thread>

#include "runtime/failure.h"
#include "runtime/platform.h"
#include "runtime/sdl_keys.h"

namespace ringcall {

namespace {

using namespace std::chrono_literals;

constexpr int kWantedRate = 48000;
constexpr int kWantedPeriod = 256;  // frames: a start or a stop is heard within a few ms
// A wait that only a key or a sound's end can finish still looks again this
// often, in case a wake-up was lost.
constexpr std::chrono::milliseconds kIdleLook = 20ms;
// The last stretch before a deadline is slept exactly rather than on the event queue.
constexpr std::chrono::milliseconds kExactStretch = 2ms;
// A busy wait delivers no key, but focus changes and the close button still act this soon.
constexpr std::chrono::milliseconds kBusyWindowCheck = 10ms;

// Reports are one line: line breaks inside a platform's message become spaces.
std::string OneLine(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

SdlHost::SdlHost(std::string program_name) : program_name_(std::move(program_name)), folder_(platform::ExecutableFolder()) {}

SdlHost::~SdlHost() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_started_ || audio_started_) SDL_Quit();
}

void SdlHost::Open() {
  SDL_SetHint(SDL_HINT_APP_NAME, program_name_.c_str());  // the name the sound system shows
  // The window is only ever cleared: a plain framebuffer, no 3D renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  OpenWindow();
  OpenSoundDevice();
}

void SdlHost::OpenWindow() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw ProgramFailure(std::string("cannot open the window: ") + SDL_GetError());
  }
  video_started_ = true;
  // Events no program reads are never queued.
  for (Uint32 type : {SDL_KEYUP, SDL_TEXTINPUT, SDL_TEXTEDITING, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
                      SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL}) {
    SDL_EventState(type, SDL_IGNORE);
  }

  // Sized to the desktop as well as flagged maximised, so that it fills the
  // screen even where no window manager acts on the flag.
  SDL_Rect area{static_cast<int>(SDL_WINDOWPOS_UNDEFINED), static_cast<int>(SDL_WINDOWPOS_UNDEFINED), 640, 480};
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) area = usable;
  window_ = SDL_CreateWindow("Form1", area.x, area.y, area.w, area.h,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) throw ProgramFailure(std::string("cannot open the window: ") + SDL_GetError());
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);  // where the platform refuses, raising it is all we can do
  SDL_StopTextInput();               // key-downs only; no input method in the way
  Paint();
}

void SdlHost::OpenSoundDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw ProgramFailure(std::string("no sound device: ") + SDL_GetError());
  audio_started_ = true;
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kWantedPeriod;
  want.callback = &SdlHost::AudioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ: SDL converts any other format, and keeps the
  // callback's period at the 256 frames asked for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) throw ProgramFailure(std::string("no sound device: ") + SDL_GetError());
  period_ = have.samples;
  mixer_.SetDeviceRate(have.freq);
  wake_event_ = SDL_RegisterEvents(1);
  mixer_.SetEndListener(&SdlHost::OnSoundEnded, this);
  SDL_PauseAudioDevice(device_, 0);
}

void SdlHost::AudioCallback(void* self, Uint8* stream, int len) {
  auto* host = static_cast<SdlHost*>(self);
  host->mixer_.Render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

void SdlHost::Paint() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);
}

Tick SdlHost::Now() { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin_).count(); }

void SdlHost::HandleWindowEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) throw ProgramEnded{};  // closing the window ends the program
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: mixer_.SetMuted(true); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: mixer_.SetMuted(false); break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: Paint(); break;
    case SDL_WINDOWEVENT_CLOSE: throw ProgramEnded{};
    default: break;
  }
}

std::optional<KeyDown> SdlHost::NextKey() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_KEYDOWN) {
      if (std::optional<KeyDown> key = MapSdlKey(event.key.keysym)) return key;
      continue;
    }
    HandleWindowEvent(event);
  }
  return std::nullopt;
}

void SdlHost::HandleWindowEventsOnly() {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) HandleWindowEvent(event);
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) HandleWindowEvent(event);
}

void SdlHost::OnSoundEnded(void* self) {
  auto* host = static_cast<SdlHost*>(self);
  {
    std::lock_guard lock(host->wake_mutex_);
    ++host->ends_;
  }
  host->wake_.notify_one();
  if (host->wake_event_ != static_cast<Uint32>(-1)) {
    SDL_Event event{};
    event.type = host->wake_event_;
    SDL_PushEvent(&event);  // wakes a pumping wait; the next pump takes it and ignores it
    platform::WakeEventWait();
  }
}

void SdlHost::BetweenPasses(Tick deadline, bool pumping) {
  // The processor is given up until something can change the wait's outcome:
  // its deadline, a key or window event, or the end of a sound (the mixer
  // wakes the script when one ends). A waiting program so uses next to no
  // processor, keys act at once, and timed waits end on their tick.
  const Clock::time_point now = Clock::now();
  Clock::time_point until = now + kIdleLook;
  if (deadline == kNextMillisecond) {
    until = now + 1ms;
  } else if (deadline != kUntilEvent) {
    until = std::min(until, origin_ + std::chrono::milliseconds(deadline));
    if (until <= now) return;
  }
  if (pumping) {
    WaitForEvent(until);
  } else {
    WaitForSoundEnd(until);
  }
}

void SdlHost::WaitForEvent(Clock::time_point until) {
  const Clock::duration left = until - Clock::now();
  if (left > kExactStretch) {
    // Whole milliseconds on the event queue, stopping short of the deadline.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left - 1ms).count();
    platform::WaitForEvent(static_cast<int>(ms));
    return;
  }
  std::this_thread::sleep_until(until);
}

void SdlHost::WaitForSoundEnd(Clock::time_point until) {
  const Clock::time_point now = Clock::now();
  if (now >= next_window_check_) {
    HandleWindowEventsOnly();
    next_window_check_ = now + kBusyWindowCheck;
  }
  std::unique_lock lock(wake_mutex_);
  wake_.wait_until(lock, std::min(until, next_window_check_), [this] { return ends_ != ends_seen_; });
  ends_seen_ = ends_;
}

std::uint64_t SdlHost::TimeOfDay() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void SdlHost::ReportFailure(const std::string& message) {
  const std::string line = OneLine(message);
  std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), line.c_str());
  std::fflush(stderr);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);  // the program's sounds stop with it
  platform::ShowMessageBox(program_name_, line, false, window_);
}

void SdlHost::Warn(const std::string& message, bool message_box) {
  const std::string line = OneLine(message);
  std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), line.c_str());
  std::fflush(stderr);
  if (message_box) platform::ShowMessageBox(program_name_, line, true, window_);
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the D-Bus library that SDL's video layer uses keeps its
// global state until the process ends, by design; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

int RunOnRealHost(const RealProgram& program, int argc, char** argv) {
  platform::PrepareProcess();
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("%s %s\n", program.name, RINGCALL_VERSION);
      return 0;
    }
  }
  SdlHost host(program.name);
  return RunProgram(host, program.make);
}

}  // namespace ringcall
