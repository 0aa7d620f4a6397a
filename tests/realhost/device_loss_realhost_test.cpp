// A sound device that goes away in the middle of a long sound: the real host
// reopens the default output at once and the sound goes on from where it
// was. SDL's disk driver records each device into its own file, so the two
// recordings together must hold the whole sound, once, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

#include "runtime/sdl_host.h"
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

std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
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
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) unsetenv(name_);
    else setenv(name_, old_.c_str(), 1);
  }

 private:
  const char* name_;
  std::string old_;
};

TEST(SoundDeviceLoss, TheSoundGoesOnFromWhereItWas) {
  TempFolder folder;
  const std::string before = folder.PathOf("before.raw"), after = folder.PathOf("after.raw");
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  ScopedEnv audio("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", before);
  double reopen_ms = 0;
  {
    SdlHost host("devicetest");
    host.Open();
    Mixer& mixer = host.mixer();
    const int voice = mixer.AddVoice();
    mixer.Load(voice, RisingTone());
    mixer.SetPan(voice, -10000);  // left only, so that the level reads straight off the left side
    mixer.Play(voice, false);
    const auto pump_until = [&](auto done) {
      const Tick limit = host.Now() + 10'000;
      while (!done() && host.Now() < limit) {
        while (host.NextKey()) {
        }
        host.BetweenPasses(host.Now() + 5, true);
      }
    };
    const Tick start = host.Now();
    pump_until([&] { return host.Now() >= start + 1200; });
    const SDL_AudioDeviceID lost = host.device_id();
    ASSERT_NE(lost, 0u);

    // The device goes away, as an unplugged headset does; the next device records elsewhere.
    setenv("SDL_DISKAUDIOFILE", after.c_str(), 1);
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = lost;
    removed.adevice.iscapture = 0;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(SDL_PushEvent(&removed), 1);
    while (host.NextKey()) {
    }
    reopen_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_NE(host.device_id(), 0u) << "no device was opened again";
    EXPECT_TRUE(mixer.IsPlayingOnce(voice)) << "the sound stopped with the device";

    pump_until([&] { return !mixer.IsPlayingOnce(voice); });
    EXPECT_FALSE(mixer.IsPlayingOnce(voice)) << "the sound never ended";
  }
  const std::vector<double> first = Levels(ReadFloats(before));
  const std::vector<double> second = Levels(ReadFloats(after));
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
  std::cout << "device replaced in " << reopen_ms << " ms; the sound went on at level " << second.front()
            << " after " << first.back() << "\n";
  ::testing::Test::RecordProperty("reopen_ms", std::to_string(reopen_ms));
}

}  // namespace
}  // namespace ringcall::testing
