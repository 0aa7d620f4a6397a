// The mixer's play rules and levels, measured on rendered output.
#include "runtime/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace ringcall {
namespace {

constexpr int kDeviceRate = 48000;
constexpr double kAmplitude = 0.5;
constexpr double kSilent = -std::numeric_limits<double>::infinity();

// A sine at `hz`, `seconds` long, the same in every channel.
std::shared_ptr<const SoundData> Sine(int rate, double seconds, double hz = 1000, int channels = 1) {
  auto s = std::make_shared<SoundData>();
  s->rate = rate;
  s->channels = channels;
  s->frames = static_cast<std::int64_t>(std::lround(seconds * rate));
  for (std::int64_t i = 0; i < s->frames; ++i) {
    const float x = static_cast<float>(kAmplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) s->samples.push_back(x);
  }
  return s;
}

// Sample i is i / frames, at the device rate: a rendered value tells the position.
std::shared_ptr<const SoundData> Ramp(std::int64_t frames) {
  auto s = std::make_shared<SoundData>();
  s->rate = kDeviceRate;
  s->frames = frames;
  for (std::int64_t i = 0; i < frames; ++i) s->samples.push_back(static_cast<float>(i) / static_cast<float>(frames));
  return s;
}

float RampValue(std::int64_t position, std::int64_t frames) {
  return static_cast<float>(position) / static_cast<float>(frames);
}

struct Levels {
  double left, right;  // RMS of each side in dB relative to the sine's own RMS; -inf when silent
};

// One mixer with one voice, rendered and measured.
class MixerProbe {
 public:
  std::vector<float> Render(int frames) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    mixer.Render(out.data(), frames);
    return out;
  }

  // Renders one period so that changed gains settle, then measures 100 whole
  // cycles of the 1000 Hz sine.
  Levels Measure() {
    Render(960);
    const std::vector<float> out = Render(4800);
    double l = 0, r = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
      l += double{out[i]} * out[i];
      r += double{out[i + 1]} * out[i + 1];
    }
    const double reference = kAmplitude / std::sqrt(2.0);
    const auto db = [&](double sum) {
      const double rms = std::sqrt(sum / 4800);
      return rms < 1e-7 ? kSilent : 20 * std::log10(rms / reference);
    };
    return {db(l), db(r)};
  }
  static constexpr int kMeasuredFrames = 960 + 4800;

  // The pitch of the left side over `frames` rendered frames, from its zero crossings.
  double Pitch(int frames) {
    const std::vector<float> out = Render(frames);
    int crossings = 0;
    for (std::size_t i = 2; i < out.size(); i += 2) {
      if ((out[i - 2] < 0) != (out[i] < 0)) ++crossings;
    }
    return crossings / 2.0 * kDeviceRate / frames;
  }

  Mixer mixer{kDeviceRate};
  int voice = mixer.AddVoice();
};

void ExpectLevel(double actual, double expected, const std::string& what) {
  if (expected == kSilent) {
    EXPECT_EQ(actual, kSilent) << what;
  } else {
    EXPECT_NEAR(actual, expected, 0.1) << what;
  }
}

TEST(MixerLevels, PanAttenuatesTheOppositeSideAndVolumeBoth) {
  const struct {
    int pan, volume, channels;
    double left, right;
  } cases[] = {
      {0, 0, 1, 0, 0},
      {2000, 0, 1, -20, 0},
      {-2000, 0, 1, 0, -20},
      {-1800, 0, 1, 0, -18},
      {1800, 0, 2, -18, 0},
      {0, -600, 1, -6, -6},
      {2000, -600, 1, -26, -6},
      {-2700, -1500, 2, -15, -42},
      {10000, 0, 1, kSilent, 0},
      {-10000, 0, 1, 0, kSilent},
      {0, -10000, 1, kSilent, kSilent},
  };
  for (const auto& c : cases) {
    MixerProbe t;  // a fresh mixer each time: nothing left over from the case before
    t.mixer.Load(t.voice, Sine(kDeviceRate, 1.0, 1000, c.channels));
    t.mixer.SetPan(t.voice, c.pan);
    t.mixer.SetVolume(t.voice, c.volume);
    t.mixer.Play(t.voice, true);
    const Levels levels = t.Measure();
    const std::string what = "pan " + std::to_string(c.pan) + " volume " + std::to_string(c.volume);
    ExpectLevel(levels.left, c.left, what + ", left");
    ExpectLevel(levels.right, c.right, what + ", right");
  }
}

// The player's levels on top of pan and volume: the background level only for
// background sounds, the overall level for all.
TEST(MixerLevels, ThePlayersLevelsMultiplyThePansAndVolumes) {
  const struct {
    bool background;
    float background_level, all_level;
    int pan;
    double left, right;
  } cases[] = {
      {true, 0.25118864f, 1, 0, -12, -12},  // -12 dB
      {false, 0.25118864f, 1, 0, 0, 0},     // not background: untouched
      {true, 0.25118864f, 0.5011872f, 1800, -36, -18},
      {false, 0, 0.5011872f, -2000, -6, -26},  // background silent, -6 dB for all
      {true, 0, 1, 0, kSilent, kSilent},
  };
  for (const auto& c : cases) {
    MixerProbe t;
    t.mixer.Load(t.voice, Sine(kDeviceRate, 1.0), c.background);
    t.mixer.SetPan(t.voice, c.pan);
    t.mixer.SetLevels(c.background_level, c.all_level);
    t.mixer.Play(t.voice, true);
    const Levels levels = t.Measure();
    ExpectLevel(levels.left, c.left, "left");
    ExpectLevel(levels.right, c.right, "right");
  }
}

// At full level the mix is bit for bit the mix without levels, also after a
// trip down and back.
TEST(MixerLevels, FullLevelsChangeNoSample) {
  const auto render = [](bool levels) {
    MixerProbe t;
    const int other = t.mixer.AddVoice();
    t.mixer.Load(t.voice, Sine(22050, 1.0, 700), true);
    t.mixer.Load(other, Sine(44100, 1.0, 1300, 2));
    t.mixer.SetPan(t.voice, -1800);
    t.mixer.SetVolume(other, -350);
    t.mixer.SetFrequency(other, 30000);
    t.mixer.Play(t.voice, true);
    t.mixer.Play(other, true);
    if (levels) t.mixer.SetLevels(0.5f, 0.1f);
    t.Render(480);
    if (levels) t.mixer.SetLevels(1.0f, 1.0f);
    t.Render(480);  // back at full level by the end of this period
    return t.Render(4800);
  };
  EXPECT_EQ(render(true), render(false));
}

// Paused, the program's voices hold where they are and foretell no end; the
// runtime's own voice plays on.
TEST(Mixer, APauseHoldsTheProgramsVoicesButNotTheRuntimesOwn) {
  MixerProbe p;
  const int own = p.mixer.AddVoice(true);
  p.mixer.Load(p.voice, Ramp(10000));
  p.mixer.Load(own, Sine(kDeviceRate, 0.1));
  p.mixer.Play(p.voice, false);
  p.Render(1000);
  p.mixer.SetPaused(true);
  p.mixer.Play(own, false);
  EXPECT_EQ(p.mixer.FramesUntilNextEnd(), -1);
  EXPECT_EQ(p.mixer.FramesUntilEnd(own), 4800);
  p.Render(3000);
  EXPECT_EQ(p.mixer.FramesUntilEnd(own), 1800);
  p.mixer.Advance(5000);
  EXPECT_FALSE(p.mixer.IsPlayingOnce(own));
  EXPECT_EQ(p.mixer.ProgramSoundEnds(), 0u);  // the runtime's own ends are not the program's
  p.mixer.SetPaused(false);
  EXPECT_EQ(p.mixer.FramesUntilNextEnd(), 9000);
  p.Render(960);  // back in over a period
  EXPECT_FLOAT_EQ(p.Render(1)[0], RampValue(1960, 10000));
  p.mixer.Advance(8040);
  EXPECT_EQ(p.mixer.ProgramSoundEnds(), 1u);
}

TEST(Mixer, ChangesWhilePlayingTakeEffectAtTheNextPeriod) {
  MixerProbe p;
  p.mixer.Load(p.voice, Sine(kDeviceRate, 1.0));
  p.mixer.Play(p.voice, true);
  ExpectLevel(p.Measure().left, 0, "centre");
  p.mixer.SetPan(p.voice, 2000);
  const Levels panned = p.Measure();
  ExpectLevel(panned.left, -20, "after SetPan, left");
  ExpectLevel(panned.right, 0, "after SetPan, right");
}

TEST(Mixer, StartingAPlayingSoundGoesOnAndOnlyTheLatestLoopChoiceCounts) {
  constexpr std::int64_t n = 4800;
  MixerProbe p;
  Mixer& m = p.mixer;
  m.Load(p.voice, Ramp(n));
  m.Play(p.voice, false);
  p.Render(1000);
  m.Play(p.voice, false);  // no restart
  EXPECT_EQ(m.FramesUntilNextEnd(), n - 1000);
  EXPECT_FLOAT_EQ(p.Render(1)[0], RampValue(1000, n));

  m.Play(p.voice, true);  // now looping: over the end and round again
  EXPECT_FALSE(m.IsPlayingOnce(p.voice));
  p.Render(static_cast<int>(n));
  EXPECT_FLOAT_EQ(p.Render(1)[0], RampValue(1001, n));

  m.Play(p.voice, false);  // once again: to the end of this pass, then stop
  EXPECT_TRUE(m.IsPlayingOnce(p.voice));
  EXPECT_EQ(m.FramesUntilNextEnd(), n - 1002);
  p.Render(static_cast<int>(n - 1002));
  EXPECT_FALSE(m.IsPlayingOnce(p.voice));
  for (float x : p.Render(2 * static_cast<int>(n))) ASSERT_EQ(x, 0.0f);
}

// Moving time on: rendered (the real host) or advanced (the virtual host).
const struct {
  const char* name;
  std::function<void(MixerProbe&, int)> move;
} kMoves[] = {
    {"Render", [](MixerProbe& p, int frames) { p.Render(frames); }},
    {"Advance", [](MixerProbe& p, int frames) { p.mixer.Advance(frames); }},
};

TEST(Mixer, StopKeepsThePositionAndALaterStartResumesThere) {
  constexpr std::int64_t n = 4800;
  for (const auto& move : kMoves) {
    MixerProbe p;
    Mixer& m = p.mixer;
    m.Load(p.voice, Ramp(n));
    m.Play(p.voice, false);
    move.move(p, 1000);
    m.Stop(p.voice);
    EXPECT_FALSE(m.IsPlayingOnce(p.voice)) << move.name;
    move.move(p, 5000);  // a stopped sound stays where it is
    m.Play(p.voice, false);
    EXPECT_EQ(m.FramesUntilNextEnd(), n - 1000) << move.name;
    EXPECT_NEAR(p.Render(1)[0], RampValue(1000, n), 1e-6) << move.name;
  }
}

TEST(Mixer, ASoundPlayedOnceStopsAtItsEndAndRewinds) {
  constexpr std::int64_t n = 4800;
  for (const auto& move : kMoves) {
    MixerProbe p;
    Mixer& m = p.mixer;
    m.Load(p.voice, Ramp(n));
    m.Play(p.voice, false);
    move.move(p, static_cast<int>(n) - 1);
    EXPECT_TRUE(m.IsPlayingOnce(p.voice)) << move.name;
    move.move(p, 1);
    EXPECT_FALSE(m.IsPlayingOnce(p.voice)) << move.name << ": ends exactly after its last frame";
    move.move(p, 100);
    m.Play(p.voice, false);
    EXPECT_EQ(m.FramesUntilNextEnd(), n) << move.name;
    const std::vector<float> out = p.Render(2);
    EXPECT_FLOAT_EQ(out[0], RampValue(0, n)) << move.name;
    EXPECT_FLOAT_EQ(out[2], RampValue(1, n)) << move.name;
  }
}

TEST(Mixer, LoadReleasesTheOldSoundAtOnceAndResetsTheSettings) {
  constexpr std::int64_t n = 4800;
  MixerProbe p;
  Mixer& m = p.mixer;
  std::shared_ptr<const SoundData> first = Ramp(n);
  const std::weak_ptr<const SoundData> watch = first;
  m.Load(p.voice, std::move(first));
  m.SetPan(p.voice, 2000);
  m.SetVolume(p.voice, -600);
  m.SetFrequency(p.voice, 24000);
  m.Play(p.voice, false);
  p.Render(1000);

  m.Load(p.voice, Ramp(n));  // the same file, read again
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(m.IsPlayingOnce(p.voice));
  EXPECT_EQ(m.FramesUntilNextEnd(), -1);
  const std::vector<float> after = p.Render(2400);
  EXPECT_LT(std::fabs(after[2 * 2399]), 1e-6f) << "the old sound must not go on";

  m.Play(p.voice, false);  // from its start, at its own rate, centred, full level
  EXPECT_EQ(m.FramesUntilNextEnd(), n);
  p.Render(10);
  const std::vector<float> out = p.Render(1);
  EXPECT_NEAR(out[0], RampValue(10, n), 1e-6);
  EXPECT_NEAR(out[1], RampValue(10, n), 1e-6);
}

TEST(Mixer, FrequencyChangesThePitchAndZeroRestoresTheFilesOwnRate) {
  MixerProbe p;
  Mixer& m = p.mixer;
  m.Load(p.voice, Sine(22050, 3.0));
  m.Play(p.voice, false);
  EXPECT_NEAR(p.Pitch(9600), 1000, 5);
  m.SetFrequency(p.voice, 14000);
  EXPECT_NEAR(p.Pitch(9600), 1000.0 * 14000 / 22050, 5);
  m.SetFrequency(p.voice, 0);
  EXPECT_NEAR(p.Pitch(9600), 1000, 5);
  // The rate sets when the sound ends, too.
  const std::int64_t left = m.FramesUntilNextEnd();
  m.SetFrequency(p.voice, 44100);
  EXPECT_NEAR(static_cast<double>(m.FramesUntilNextEnd()), left / 2.0, 1);
  m.SetFrequency(p.voice, 0);
  EXPECT_EQ(m.FramesUntilNextEnd(), left);
}

TEST(Mixer, TheSameSoundOnTwoChannelsPlaysIndependently) {
  MixerProbe p;
  Mixer& m = p.mixer;
  const std::shared_ptr<const SoundData> sound = Sine(kDeviceRate, 1.0);
  const int right = p.voice;
  const int left = m.AddVoice();
  m.Load(right, sound);
  m.Load(left, sound);
  m.SetPan(right, 10000);
  m.SetPan(left, -10000);
  m.Play(right, false);
  p.Render(2400);
  m.Play(left, false);
  const Levels both = p.Measure();
  ExpectLevel(both.left, 0, "both playing, left");
  ExpectLevel(both.right, 0, "both playing, right");

  m.Stop(right);
  p.Render(4800);  // the stopped copy's fade dies away
  const Levels one = p.Measure();
  ExpectLevel(one.left, 0, "right copy stopped, left");
  ExpectLevel(one.right, kSilent, "right copy stopped, right");
  EXPECT_TRUE(m.IsPlayingOnce(left));
  EXPECT_FALSE(m.IsPlayingOnce(right));

  // Each copy kept its own position.
  constexpr int kMeasured = MixerProbe::kMeasuredFrames;
  m.Stop(left);
  m.Play(right, false);
  EXPECT_EQ(m.FramesUntilNextEnd(), 48000 - (2400 + kMeasured));
  m.Stop(right);
  m.Play(left, false);
  EXPECT_EQ(m.FramesUntilNextEnd(), 48000 - (kMeasured + 4800 + kMeasured));
}

TEST(Mixer, MutingSilencesEverythingAndUnmutingRestoresIt) {
  MixerProbe p;
  Mixer& m = p.mixer;
  m.Load(p.voice, Sine(kDeviceRate, 2.0));
  m.Play(p.voice, false);
  ExpectLevel(p.Measure().left, 0, "before muting");
  m.SetMuted(true);
  const std::int64_t before = m.FramesUntilNextEnd();
  const Levels muted = p.Measure();
  ExpectLevel(muted.left, kSilent, "muted, left");
  ExpectLevel(muted.right, kSilent, "muted, right");
  EXPECT_EQ(m.FramesUntilNextEnd(), before - MixerProbe::kMeasuredFrames) << "a muted sound still plays on";
  m.SetMuted(false);
  ExpectLevel(p.Measure().right, 0, "unmuted");
}

}  // namespace
}  // namespace ringcall
