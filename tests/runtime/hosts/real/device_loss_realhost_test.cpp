// A sound device that goes away in the middle of a long sound: the real host
// reopens the default output at once and the sound goes on from where it
// was. SDL's disk driver records each device into its own file, so the two
// recordings together must hold the whole sound, once, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numbers>
#include <vector>

#include "runtime/hosts/real/real_host.h"
#include "tests/runtime/hosts/real/fake_speech.h"
#include "tests/support/child_process.h"
#include "tests/support/sound_folder.h"

namespace ringcall::testing {
namespace {

constexpr int kRate = 48000;  // the disk driver plays at the rate asked for
constexpr double kSeconds = 3.0;

// A 400 Hz tone whose level rises evenly from 0.1 to 0.9: its level tells
// how far into the sound a stretch of recording is.
std::shared_ptr<const SoundData> RisingTone() {
  auto sound = std::make_shared<SoundData>();
  sound->rate = kRate;
  sound->channels = 1;
  sound->frames = static_cast<std::int64_t>(kSeconds * kRate);
  sound->samples.resize(static_cast<std::size_t>(sound->frames));
  for (std::int64_t i = 0; i < sound->frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    sound->samples[static_cast<std::size_t>(i)] =
        static_cast<float>((0.1 + 0.8 * t / kSeconds) * std::sin(2 * std::numbers::pi * 400 * t));
  }
  return sound;
}

// The left side's level (peak, scaled to the tone's amplitude) in 10 ms windows; quiet windows are dropped.
std::vector<double> Levels(const std::vector<float>& stereo) {
  constexpr std::size_t kWindow = kRate / 100;
  std::vector<double> levels;
  for (std::size_t begin = 0; begin + 2 * kWindow <= stereo.size(); begin += 2 * kWindow) {
    double peak = 0;
    for (std::size_t i = begin; i < begin + 2 * kWindow; i += 2) peak = std::max(peak, std::fabs(double{stereo[i]}));
    if (peak > 0.02) levels.push_back(peak);
  }
  return levels;
}

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) unsetenv(name_.c_str());
    else setenv(name_.c_str(), old_.c_str(), 1);
  }

 private:
  std::string name_;
  std::string old_;
};

// The device goes away, as an unplugged headset does: SDL's event for it is
// queued, and the host meets it at its next pumps.
void LoseDevice(RealHost& host) {
  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = host.device_id();
  ASSERT_EQ(SDL_PushEvent(&removed), 1);
  // A pump ends at the end of SDL's current polling cycle; the event may be
  // queued behind it.
  for (int pump = 0; pump < 2; ++pump) {
    while (host.NextKey()) {
    }
  }
}

// Keeps the host's waits and pumps going, as a waiting script does, until
// `done` or 10 s.
template <typename Done>
void PumpUntil(RealHost& host, Done done) {
  const Tick limit = host.Now() + 10'000;
  while (!done() && host.Now() < limit) {
    while (host.NextKey()) {
    }
    host.BetweenPasses(host.Now() + 5, true);
  }
}

// SDL with no window and the disk audio driver, recording to `file`.
class DiskDevice {
 public:
  explicit DiskDevice(const std::string& file) : file_("SDL_DISKAUDIOFILE", file) {}

 private:
  ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  ScopedEnv audio_{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv file_;
};

// Starts the rising tone once, left only, so that its level reads straight
// off the left side of the recording.
int PlayRisingToneOnTheLeft(Mixer& mixer) {
  const int voice = mixer.AddVoice();
  mixer.Load(voice, RisingTone());
  mixer.SetPan(voice, -10000);
  mixer.Play(voice, false);
  return voice;
}

TEST(SoundDeviceLoss, TheSoundGoesOnFromWhereItWas) {
  TempFolder folder;
  const std::string before = folder.PathOf("before.raw"), after = folder.PathOf("after.raw");
  const DiskDevice device(before);
  double reopen_ms = 0;
  {
    RealHost host("devicetest");
    host.Open();
    Mixer& mixer = host.mixer();
    const int voice = PlayRisingToneOnTheLeft(mixer);
    const Tick start = host.Now();
    PumpUntil(host, [&] { return host.Now() >= start + 1200; });
    const SDL_AudioDeviceID lost = host.device_id();
    ASSERT_NE(lost, 0u);

    // The next device records elsewhere.
    setenv("SDL_DISKAUDIOFILE", after.c_str(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    LoseDevice(host);
    reopen_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_NE(host.device_id(), 0u) << "no device was opened again";
    EXPECT_TRUE(mixer.IsPlayingOnce(voice)) << "the sound stopped with the device";

    PumpUntil(host, [&] { return !mixer.IsPlayingOnce(voice); });
    EXPECT_FALSE(mixer.IsPlayingOnce(voice)) << "the sound never ended";
  }
  const std::vector<double> first = Levels(ReadRecording(before));
  const std::vector<double> second = Levels(ReadRecording(after));
  ASSERT_GT(first.size(), 50u) << "too little was heard before the loss";
  ASSERT_GT(second.size(), 50u) << "nothing was heard after the loss";
  // The second device starts at the level the first one stopped at (the
  // level rises 0.0027 per 10 ms window), not from the sound's start...
  EXPECT_NEAR(second.front(), first.back(), 0.02);
  EXPECT_GT(second.front(), 0.3);
  // ...and plays it to its end: together, the whole sound once, nothing
  // skipped and nothing repeated.
  EXPECT_NEAR(first.front(), 0.1, 0.02);
  EXPECT_NEAR(second.back(), 0.9, 0.02);
  EXPECT_NEAR(static_cast<double>(first.size() + second.size()), kSeconds * 100, 3);
  std::cout << "device replaced in " << reopen_ms << " ms; the sound went on at level " << second.front() << " after "
            << first.back() << "\n";
  ::testing::Test::RecordProperty("reopen_ms", std::to_string(reopen_ms));
}

TEST(SoundDeviceLoss, WhileNoneOpensTheSoundsMoveOnAndADeviceIsTriedEverySecond) {
  TempFolder folder;
  const std::string before = folder.PathOf("before.raw"), after = folder.PathOf("after.raw");
  // The spoken warning goes to the fake espeak-ng. (The test binary runs with
  // the fake speech-dispatcher library on LD_LIBRARY_PATH; here it does not answer.)
  const FakeSpeech speech(false);
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const std::string& entry : speech.Env()) {
    const std::size_t eq = entry.find('=');
    env.push_back(std::make_unique<ScopedEnv>(entry.substr(0, eq), entry.substr(eq + 1)));
  }
  const DiskDevice device(before);
  double silent_seconds = 0;
  {
    RealHost host("devicetest");
    host.Open();
    Mixer& mixer = host.mixer();
    const int voice = PlayRisingToneOnTheLeft(mixer);
    const Tick start = host.Now();
    PumpUntil(host, [&] { return host.Now() >= start + 500; });

    // No device can be opened: the disk driver's file cannot be created.
    setenv("SDL_DISKAUDIOFILE", folder.PathOf("no-such-folder/x.raw").c_str(), 1);
    const Tick lost_at = host.Now();
    LoseDevice(host);
    ASSERT_EQ(host.device_id(), 0u);
    PumpUntil(host, [&] { return host.Now() >= lost_at + 1300; });
    EXPECT_EQ(host.device_id(), 0u);
    EXPECT_TRUE(mixer.IsPlayingOnce(voice));

    // A device can be opened again: the next try, within a second, takes it.
    setenv("SDL_DISKAUDIOFILE", after.c_str(), 1);
    const Tick back_at = host.Now();
    PumpUntil(host, [&] { return host.device_id() != 0; });
    EXPECT_NE(host.device_id(), 0u) << "no device was tried again";
    EXPECT_LE(host.Now() - back_at, 1100);
    silent_seconds = (host.Now() - lost_at) / 1000.0;
    PumpUntil(host, [&] { return !mixer.IsPlayingOnce(voice); });
  }
  const std::vector<double> first = Levels(ReadRecording(before));
  const std::vector<double> second = Levels(ReadRecording(after));
  ASSERT_GT(first.size(), 20u);
  ASSERT_GT(second.size(), 20u);
  // The sound moved on while nothing was heard: the second device starts
  // where the sound had got to in the meantime, as on a muted device.
  const double moved_on = second.front() - first.back();
  EXPECT_NEAR(moved_on, 0.8 * silent_seconds / kSeconds, 0.04) << "silent for " << silent_seconds << " s";
  EXPECT_NEAR(second.back(), 0.9, 0.02);
  // The player heard why the sound went away.
  const std::vector<std::string> heard = speech.Heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].rfind("espeak-ng: devicetest warning. the sound device was lost", 0), 0u) << heard[0];
}

}  // namespace
}  // namespace ringcall::testing
