#pragma once
// The host players use: one SDL window captioned "Form1", shown maximised,
// holding the keyboard focus, and the SDL audio device playing the mixer.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/host.h"
#include "runtime/hosts/real/host_options.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/reports.h"
#include "runtime/program.h"

namespace ringcall {

class RealHost final : public Host {
 public:
  // `program_name` prefixes failure reports and names the program to the sound system.
  explicit RealHost(std::string program_name, HostOptions options = {});
  ~RealHost() override;
  RealHost(const RealHost&) = delete;
  RealHost& operator=(const RealHost&) = delete;

  void Open() override;
  Tick Now() override;
  std::optional<KeyDown> NextKey() override;
  void BetweenPasses(Tick deadline, bool pumping) override;
  std::string ProgramFolder() const override { return folder_; }
  std::uint64_t TimeOfDay() override;
  // settings.txt in the player's own folder for Ringcall, which SDL makes:
  // ~/.local/share/Ringcall/ on Linux, %APPDATA%\Ringcall\ on Windows.
  std::string SettingsFile() override;
  Mixer& mixer() override { return mixer_; }
  // Tells the platform of each sound loaded (on the web, the page, where the
  // sounds are decoded ahead and the file is not opened again when one loads).
  void Trace(const TraceEvent& event) override;
  void ReportFailure(const std::string& message) override;
  void Warn(const std::string& message, bool message_box) override;

  // Every sound file the program can load: Open checks them all before the
  // first sound and reports every one that is missing or damaged.
  void SetSoundCatalogue(std::vector<std::string> names) { catalogue_ = std::move(names); }

  // The device's period in frames, once open; 0 while no device is open.
  int period_frames() const { return period_; }
  // The audio device, once open; 0 while none is.
  SDL_AudioDeviceID device_id() const { return device_; }

 private:
  using Clock = std::chrono::steady_clock;

  static void AudioCallback(void* self, Uint8* stream, int len);
  void OpenWindow();
  // Opens the default output and starts it; false (with SDL's reason in
  // `error`) when none opens.
  bool TryOpenSoundDevice(std::string& error);
  void CheckSoundCatalogue();
  // Decodes the next of the sounds still to be decoded ahead, and hands it to
  // the platform's own output.
  void DecodeNextAhead();
  // The device went away: reopen the default output at once, or keep trying.
  void OnDeviceRemoved(SDL_AudioDeviceID which);
  // While no device is open: the sounds move on as if heard, and a device is
  // tried again every second. With the platform's own output, the mixer here
  // moves on as that output plays.
  void KeepSoundGoing();
  // Reports a line the platform's way; the window takes the keyboard focus
  // back from a report box closed.
  void Report(const std::string& line, bool failure, bool box);
  // Clears the window to black: nothing is drawn on it.
  void Paint();
  // Handles an event that is not a key-down: focus changes, exposure and closing.
  void HandleWindowEvent(const SDL_Event& event);
  // Takes the window events waiting behind queued keys, leaving the keys.
  void HandleWindowEventsOnly();
  // A sound played once reached its end (on the audio thread): only a flag is
  // set there, never a lock the script holds nor the display connection.
  static void OnSoundEnded(void* self);
  // When the next sound that plays once is due to end, if any plays.
  Clock::time_point NextSoundEnd(Clock::time_point now) const;
  // Sleeps until `until`, or until a key or a window event.
  void WaitForEvent(Clock::time_point until);
  // Sleeps until `until`; keys stay queued, window events are looked at.
  void WaitForSoundEnd(Clock::time_point until);

  std::string program_name_;
  HostOptions options_;
  std::string folder_;
  std::vector<std::string> catalogue_;
  // The sounds still to be decoded ahead (paths), from the next one on.
  std::vector<std::string> to_decode_;
  std::size_t next_to_decode_ = 0;
  Reporter reporter_;
  Clock::time_point origin_ = Clock::now();  // tick 0
  Clock::time_point next_window_check_{};    // busy waits look at window events this often
  Mixer mixer_{48000};
  SDL_Window* window_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  int period_ = 0;
  // The platform's own sound output, where it has one (the web's audio
  // worklet), in place of SDL's device; and the frames it has played so far.
  std::unique_ptr<platform::OwnSoundOutput> own_output_;
  std::int64_t own_played_ = 0;
  bool video_started_ = false;
  bool audio_started_ = false;
  std::atomic<bool> sound_ended_{false};  // set on the audio thread, taken by the next pass
  // While the device is lost: how far the sounds have been moved on, and the next try.
  Clock::time_point silent_until_{};
  Clock::time_point next_device_try_{};
};

}  // namespace ringcall
