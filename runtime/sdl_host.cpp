#include "runtime/sdl_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "runtime/failure.h"
#include "runtime/sdl_keys.h"

namespace ringcall {

namespace {

constexpr int kWantedRate = 48000;
constexpr int kWantedPeriod = 256;  // frames: a start or a stop is heard within a few ms

std::string FolderOfExecutable() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return ".";
  std::string folder(base);
  SDL_free(base);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

SdlHost::SdlHost(std::string program_name) : program_name_(std::move(program_name)), folder_(FolderOfExecutable()) {}

SdlHost::~SdlHost() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_Quit();
}

void SdlHost::Open() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
    throw ProgramFailure(std::string("cannot start the window and sound system: ") + SDL_GetError());
  }
  sdl_started_ = true;

  window_ = SDL_CreateWindow("Form1", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) throw ProgramFailure(std::string("cannot open the window: ") + SDL_GetError());
  SDL_RaiseWindow(window_);
  SDL_StopTextInput();  // key-downs only; no input method in the way
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }

  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kWantedPeriod;
  want.callback = &SdlHost::AudioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) throw ProgramFailure(std::string("no sound device: ") + SDL_GetError());
  period_ = have.samples;
  mixer_.SetDeviceRate(have.freq);
  SDL_PauseAudioDevice(device_, 0);
}

void SdlHost::AudioCallback(void* self, Uint8* stream, int len) {
  auto* host = static_cast<SdlHost*>(self);
  host->mixer_.Render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

Tick SdlHost::Now() { return static_cast<Tick>(SDL_GetTicks64()); }

void SdlHost::HandleWindowEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) throw ProgramEnded{};  // closing the window ends the program
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: mixer_.SetMuted(true); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: mixer_.SetMuted(false); break;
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

void SdlHost::BetweenPasses(Tick deadline, bool pumping) {
  // Yield for at most about a millisecond: a waiting program uses almost no
  // processor, keys act within a pass and timed waits end close to their deadline.
  Tick now = Now();
  if (deadline != kUntilEvent && deadline != kNextMillisecond && deadline <= now) return;
  if (pumping) {
    SDL_WaitEventTimeout(nullptr, 1);
    return;
  }
  // A busy wait delivers no key, but the focus and the close button still act.
  HandleWindowEventsOnly();
  std::this_thread::sleep_for(std::chrono::microseconds(500));
}

std::uint64_t SdlHost::TimeOfDay() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void SdlHost::ReportFailure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), message.c_str());
  std::fflush(stderr);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  // Screen readers read the simple message box; without a display it just fails.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, program_name_.c_str(), message.c_str(), window_);
}

void SdlHost::Warn(const std::string& message, bool message_box) {
  std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), message.c_str());
  std::fflush(stderr);
  if (message_box) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, program_name_.c_str(), message.c_str(), window_);
}

int RunOnRealHost(const char* program_name, ProgramFactory make) {
  SdlHost host(program_name);
  return RunProgram(host, make);
}

}  // namespace ringcall
