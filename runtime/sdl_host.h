#pragma once
// The host players use: one SDL window captioned "Form1", shown maximised,
// holding the keyboard focus, and the SDL audio device playing the mixer.
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/host.h"
#include "runtime/mixer.h"
#include "runtime/program.h"

namespace ringcall {

class SdlHost final : public Host {
 public:
  // `program_name` prefixes failure reports and names the program to the sound system.
  explicit SdlHost(std::string program_name);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void Open() override;
  Tick Now() override;
  std::optional<KeyDown> NextKey() override;
  void BetweenPasses(Tick deadline, bool pumping) override;
  std::string ProgramFolder() const override { return folder_; }
  std::uint64_t TimeOfDay() override;
  Mixer& mixer() override { return mixer_; }
  void ReportFailure(const std::string& message) override;
  void Warn(const std::string& message, bool message_box) override;

  // The device's period in frames, once open.
  int period_frames() const { return period_; }

 private:
  using Clock = std::chrono::steady_clock;

  static void AudioCallback(void* self, Uint8* stream, int len);
  void OpenWindow();
  void OpenSoundDevice();
  // Clears the window to black: nothing is drawn on it.
  void Paint();
  // Handles an event that is not a key-down: focus changes, exposure and closing.
  void HandleWindowEvent(const SDL_Event& event);
  // Takes the window events waiting behind queued keys, leaving the keys.
  void HandleWindowEventsOnly();
  // A sound played once reached its end (on the audio thread): wakes the script.
  static void OnSoundEnded(void* self);
  // Sleeps until `until`, or until a key, a window event or a sound's end.
  void WaitForEvent(Clock::time_point until);
  // Sleeps until `until`, or until a sound's end; keys stay queued.
  void WaitForSoundEnd(Clock::time_point until);

  std::string program_name_;
  std::string folder_;
  Clock::time_point origin_ = Clock::now();  // tick 0
  Clock::time_point next_window_check_{};    // busy waits look at window events this often
  Mixer mixer_{48000};
  SDL_Window* window_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  int period_ = 0;
  bool video_started_ = false;
  bool audio_started_ = false;
  // Sound ends reach a pumping wait as this event type, a busy wait through the counter.
  Uint32 wake_event_ = static_cast<Uint32>(-1);
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  std::uint64_t ends_ = 0;       // sounds that reached their end, counted on the audio thread
  std::uint64_t ends_seen_ = 0;  // as far as a busy wait has looked
};

// What the real host needs to know of a program at start-up.
struct RealProgram {
  const char* name;                      // prefixes reports; names the program to the sound system
  ProgramFactory make;                   // the program itself
  std::vector<std::string> (*sounds)();  // every sound file it can load; nullptr: none known
};

// Runs `program` on the real host with the process's command line: the entry
// point of every program.
int RunOnRealHost(const RealProgram& program, int argc, char** argv);

}  // namespace ringcall
