#include "runtime/hosts/real/real_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "runtime/audio/sound_catalogue_check.h"
#include "runtime/audio/sound_loader.h"
#include "runtime/failure.h"
#include "runtime/hosts/real/run_on_real_host.h"
#include "runtime/hosts/real/sdl_keys.h"
#include "runtime/platform/platform.h"

namespace ringcall {

namespace {

using namespace std::chrono_literals;

constexpr int kWantedRate = 48000;
// A wait that only a key or a sound's end can finish still looks again this
// often, for window events that arrive without waking it.
constexpr std::chrono::milliseconds kIdleLook = 20ms;
// The last stretch before a deadline is slept exactly rather than on the event queue.
constexpr std::chrono::milliseconds kExactStretch = 2ms;
// A busy wait delivers no key, but focus changes and the close button still act this soon.
constexpr std::chrono::milliseconds kBusyWindowCheck = 10ms;
// A wait this long or longer has room to decode a sound ahead in it (most of
// the pack's sounds decode in a millisecond or two).
constexpr std::chrono::milliseconds kDecodeRoom = 5ms;
// While no sound device is open, another is tried this often.
constexpr std::chrono::milliseconds kDeviceRetry = 1000ms;
// Reports are one line: line breaks inside a platform's message become spaces.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

RealHost::RealHost(std::string program_name, HostOptions options)
    : program_name_(std::move(program_name)),
      options_(options),
      folder_(platform::ExecutableFolder()),
      reporter_(program_name_) {}

RealHost::~RealHost() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_started_ || audio_started_) SDL_Quit();
}

void RealHost::Open() {
  SDL_SetHint(SDL_HINT_APP_NAME, program_name_.c_str());  // the name the sound system shows
  // The window is only ever cleared: a plain framebuffer, no 3D renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  OpenWindow();
  own_output_ = platform::OpenOwnSoundOutput(mixer_);
  if (own_output_) {
    mixer_.SetEndListener(&RealHost::OnSoundEnded, this);
  } else {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw ProgramFailure(std::string("no sound device: ") + SDL_GetError());
    audio_started_ = true;
    std::string error;
    if (!TryOpenSoundDevice(error)) throw ProgramFailure("no sound device: " + error);
  }
  CheckSoundCatalogue();
}

void RealHost::OpenWindow() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // Started from a text console or over SSH: nothing could take a key press.
    throw ProgramFailure(std::string("no display to open the window on, so no key can reach the program; "
                                     "start it from a desktop session (") +
                         SDL_GetError() + ")");
  }
  video_started_ = true;
  // Without any display SDL falls back to a window that exists only in
  // memory: no key could ever reach it. Tests ask for such a driver by name.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  const bool headless = driver == "offscreen" || driver == "dummy";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (headless && (asked == nullptr || std::string(asked).find(driver) == std::string::npos)) {
    throw ProgramFailure(
        "no display to open the window on, so no key can reach the program; "
        "start it from a desktop session");
  }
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
  // A window that did not get the focus is silent from its first sound, as
  // one that loses it: no focus event may ever come to say so. The focus
  // events already queued are handled by the first pump. (A window in memory
  // only has no focus to lose.)
  SDL_PumpEvents();
  if (!headless && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) == 0) mixer_.SetMuted(true);
}

bool RealHost::TryOpenSoundDevice(std::string& error) {
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(options_.period_frames);
  want.callback = &RealHost::AudioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ: SDL converts any other format, and keeps the
  // callback's period at the frames asked for.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    error = SDL_GetError();
    return false;
  }
  device_ = device;
  period_ = have.samples;
  mixer_.SetDeviceRate(have.freq);
  mixer_.SetEndListener(&RealHost::OnSoundEnded, this);
  if (options_.period_chosen || have.samples != want.samples) {
    // The player asked for a period, or SDL gave another: say what plays.
    std::fprintf(stderr, "%s: sound device period %d frames (%.1f ms at %d Hz)%s\n", program_name_.c_str(),
                 have.samples, 1000.0 * have.samples / have.freq, have.freq,
                 have.samples != want.samples ? (", asked for " + std::to_string(want.samples)).c_str() : "");
    std::fflush(stderr);
  }
  platform::SoundOutputOpened(period_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void RealHost::CheckSoundCatalogue() {
  const std::vector<SoundFileProblem> problems = CheckSoundFiles(folder_, catalogue_);
  if (!problems.empty()) throw ProgramFailure(DescribeSoundFileProblems(problems));
  // A platform that decodes ahead (the web: the program shares the page's
  // one thread) decodes every sound early, so that none decodes in the middle
  // of a bout. With its own sound output (the browser's audio thread),
  // decoding holds up no sound: the sounds are decoded in the program's first
  // waits (the title's first seconds) while its first sounds already play; a
  // sound loaded before its turn is decoded then, as on the desktop. Without
  // it, the sound is mixed on this thread, and all are decoded now, before
  // the first plays.
  if (platform::kTraits.decode_sounds_ahead) {
    for (const std::string& name : catalogue_) to_decode_.push_back(folder_ + platform::kPathSeparator + name);
    if (!own_output_) {
      while (next_to_decode_ < to_decode_.size()) DecodeNextAhead();
    }
  }
}

void RealHost::DecodeNextAhead() {
  const std::string& path = to_decode_[next_to_decode_++];
  DecodeAhead(path);
  if (own_output_) own_output_->Preload(path);  // one sound at a time: it is held here only so long
  if (next_to_decode_ == to_decode_.size()) {
    to_decode_ = {};
    next_to_decode_ = 0;
  }
}

void RealHost::AudioCallback(void* self, Uint8* stream, int len) {
  auto* host = static_cast<RealHost*>(self);
  host->mixer_.Render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

void RealHost::OnDeviceRemoved(SDL_AudioDeviceID which) {
  if (which != device_ || device_ == 0) return;
  // The mixer holds every channel's sound, position, pan, volume, frequency
  // and state; only the device is replaced, so the sounds go on where they were.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  period_ = 0;
  std::string error;
  if (TryOpenSoundDevice(error)) return;
  const Clock::time_point now = Clock::now();
  silent_until_ = now;
  next_device_try_ = now + kDeviceRetry;
  Warn("the sound device was lost and no other opens (" + error +
           "); the program goes on silently and tries again every second",
       false);
}

void RealHost::KeepSoundGoing() {
  if (own_output_) {
    const std::int64_t played = own_output_->FramesPlayed();
    if (played > own_played_) mixer_.Advance(played - own_played_);
    own_played_ = std::max(own_played_, played);
    return;
  }
  if (device_ != 0 || !audio_started_) return;
  const Clock::time_point now = Clock::now();
  // The sounds move on as they would on a muted device, so that waits on
  // them end on time.
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - silent_until_);
  const std::int64_t frames = elapsed.count() * mixer_.device_rate() / 1'000'000;
  if (frames > 0) {
    mixer_.Advance(frames);
    silent_until_ += std::chrono::microseconds(frames * 1'000'000 / mixer_.device_rate());
  }
  if (now < next_device_try_) return;
  std::string error;
  if (!TryOpenSoundDevice(error)) next_device_try_ = now + kDeviceRetry;
}

void RealHost::Paint() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);
}

Tick RealHost::Now() { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin_).count(); }

void RealHost::HandleWindowEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) throw ProgramEnded{};  // closing the window ends the program
  if (event.type == SDL_AUDIODEVICEREMOVED) {
    if (event.adevice.iscapture == 0) OnDeviceRemoved(event.adevice.which);
    return;
  }
  if (event.type == SDL_AUDIODEVICEADDED) {
    next_device_try_ = Clock::now();  // while none is open, try the new one at once
    return;
  }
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

std::optional<KeyDown> RealHost::NextKey() {
  KeepSoundGoing();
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

void RealHost::HandleWindowEventsOnly() {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) HandleWindowEvent(event);
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) HandleWindowEvent(event);
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED) > 0) {
    HandleWindowEvent(event);
  }
}

void RealHost::OnSoundEnded(void* self) {
  static_cast<RealHost*>(self)->sound_ended_.store(true, std::memory_order_release);
  platform::WakeEventWait();  // Windows: a timed wait on the message queue ends now
}
RealHost::Clock::time_point RealHost::NextSoundEnd(Clock::time_point now) const {
  const std::int64_t frames = mixer_.FramesUntilNextEnd();
  if (frames < 0) return Clock::time_point::max();
  // The device renders the end within a period of this; a wait that wakes
  // before it looks again a millisecond later.
  const auto left = std::chrono::microseconds(frames * 1'000'000 / mixer_.device_rate());
  return now + std::max<Clock::duration>(left, 1ms);
}

void RealHost::BetweenPasses(Tick deadline, bool pumping) {
  // The processor is given up until something can change the wait's outcome:
  // its deadline, a key or window event, or the end of a sound, which the
  // mixer can foretell. A waiting program so uses next to no processor, keys
  // act at once, and timed waits end on their tick.
  KeepSoundGoing();
  if (sound_ended_.exchange(false, std::memory_order_acq_rel)) return;  // the next pass sees the end
  const Clock::time_point now = Clock::now();
  Clock::time_point until = now + kIdleLook;
  if (deadline == kNextMillisecond) {
    until = now + 1ms;
  } else if (deadline != kUntilEvent) {
    until = std::min(until, origin_ + std::chrono::milliseconds(deadline));
  }
  until = std::min(until, NextSoundEnd(now));
  if (until <= now) {
    platform::YieldWhenDue();
    return;
  }
  if (next_to_decode_ < to_decode_.size() && until - now >= kDecodeRoom) {
    // One sound decoded ahead in a wait with room for it; the wait goes on
    // for what is left of it. The platform has its turn first, so that what
    // this pass changed reaches the sound output before the decoding, not
    // after it (a sound started now must not lose its start).
    platform::YieldWhenDue();
    DecodeNextAhead();
    if (Clock::now() >= until) return;
  }
  if (pumping) {
    WaitForEvent(until);
  } else {
    WaitForSoundEnd(until);
  }
}

void RealHost::WaitForEvent(Clock::time_point until) {
  const Clock::duration left = until - Clock::now();
  if (left > kExactStretch) {
    // Whole milliseconds on the event queue, stopping short of the deadline.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left - 1ms).count();
    platform::WaitForEvent(static_cast<int>(ms));
    return;
  }
  platform::SleepUntil(until);
}

void RealHost::WaitForSoundEnd(Clock::time_point until) {
  const Clock::time_point now = Clock::now();
  if (now >= next_window_check_) {
    HandleWindowEventsOnly();
    next_window_check_ = now + kBusyWindowCheck;
  }
  platform::SleepUntil(std::min(until, next_window_check_));
}

std::string RealHost::SettingsFile() {
  char* folder = SDL_GetPrefPath("", "Ringcall");
  if (folder == nullptr) {
    Warn(std::string("the volume levels cannot be kept: there is no folder for them (") + SDL_GetError() + ")", false);
    return {};
  }
  std::string path = std::string(folder) + "settings.txt";
  SDL_free(folder);
  return path;
}

std::uint64_t RealHost::TimeOfDay() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void RealHost::Report(const std::string& line, bool failure, bool box) {
  const ReportOutcome outcome = reporter_.Report(line, failure, box);
  if (outcome.end_requested && !failure) throw ProgramEnded{};
  if (outcome.box_closed && !failure && window_ != nullptr) {
    // The program goes on: the keyboard focus comes back from the box to its window.
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }
}

void RealHost::Trace(const TraceEvent& event) {
  if (event.kind == TraceEvent::Kind::kLoad) platform::SoundLoaded(std::string(event.text));
}

void RealHost::ReportFailure(const std::string& message) {
  const std::string line = OneLine(message);
  std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), line.c_str());
  std::fflush(stderr);
  // The program's sounds stop with it.
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  if (own_output_) own_output_->Silence();
  Report(line, true, true);
}

void RealHost::Warn(const std::string& message, bool message_box) {
  const std::string line = OneLine(message);
  std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), line.c_str());
  std::fflush(stderr);
  Report(line, false, message_box);
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the D-Bus library that SDL's video layer uses keeps its
// global state until the process ends, by design; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

int RunToEnd(const RealProgram& program, int argc, char** argv) {
  platform::PrepareProcess();
  const ParsedHostOptions parsed = ParseHostOptions(argc, argv, std::getenv("RINGCALL_PERIOD"));
  // Asked for the usage or the version, the program prints it and ends, whatever else was given.
  if (parsed.help || parsed.version) {
    if (parsed.help) std::fputs(Usage(program.name).c_str(), stdout);
    if (parsed.version) std::printf("%s %s\n", program.name, RINGCALL_VERSION);
    return 0;
  }
  RealHost host(program.name, parsed.options);
  if (!parsed.error.empty()) {
    host.ReportFailure(parsed.error);
    return 1;
  }
  if (program.sounds != nullptr) host.SetSoundCatalogue(program.sounds());
  return RunProgram(host, program.make);
}

}  // namespace

int RunOnRealHost(const RealProgram& program, int argc, char** argv) {
  // The host lives inside: it has closed the window and the sound by the time
  // the platform hears of the end.
  return platform::RunToEnd([&] { return RunToEnd(program, argc, argv); });
}

}  // namespace ringcall
