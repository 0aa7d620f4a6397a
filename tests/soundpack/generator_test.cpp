// The sound-pack generator on small manifests of its own: parsing and its
// errors, making only what changed, and the finishing steps every file takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/audio/sound_loader.h"
#include "tests/support/sound_folder.h"
#include "tools/soundpack/dsp.h"
#include "tools/soundpack/generate.h"
#include "tools/soundpack/manifest.h"

namespace fs = std::filesystem;

namespace ringcall::soundpack {
namespace {

TEST(Manifest, ReadsVoicesEntriesOptionsAndContinuedWords) {
  const Manifest m = ParseManifest(
      "# a comment\n"
      "voice host flite rms stretch=1.1\n"
      "\n"
      "hello.wav speech host max=900 : Hello there,\n"
      "   and welcome.\n"
      "ding.wav effect bell hz=800 loud\n");
  ASSERT_EQ(m.entries.size(), 2u);
  const Entry& hello = m.entries[0];
  EXPECT_EQ(hello.kind, Kind::kSpeech);
  EXPECT_EQ(hello.source, "host");
  EXPECT_EQ(hello.words, "Hello there, and welcome.");
  EXPECT_EQ(hello.options.Number("max", 0), 900);
  EXPECT_EQ(m.voices.at("host").options.Number("stretch", 0), 1.1);
  const Entry* ding = m.Find("ding.wav");
  ASSERT_NE(ding, nullptr);
  EXPECT_EQ(ding->kind, Kind::kEffect);
  EXPECT_EQ(ding->options.Text("loud", ""), "1");
  EXPECT_EQ(ding->line_number, 6);
}

TEST(Manifest, MistakesAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"x.wav tune bell\n", "line 1: kind must be speech, effect or music"},
      {"Bell.wav effect bell\n", "line 1: file name must be lower-case"},
      {"bell.mp3 effect bell\n", "line 1: file name must be lower-case"},
      {"bell.wav effect bell\nbell.wav effect bell\n", "line 2: bell.wav listed twice"},
      {"hi.wav speech nobody : Hi\n", "line 1: unknown voice nobody"},
      {"voice v flite rms\nhi.wav speech v\n", "line 2: hi.wav has no words"},
      {"bell.wav effect bell : ding\n", "line 1: only speech has words"},
      {"   stray words\n", "line 1: indented line does not continue"},
      {"voice v mbrola us1\n", "line 1: unknown speech engine mbrola"},
      {"bell.wav effect\n", "line 1: expected"},
  };
  for (const Case& c : cases) {
    try {
      ParseManifest(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}

class SmallPack : public ::testing::Test {
 protected:
  void WriteManifest(const std::string& text) { std::ofstream(fs::path(dir_.path()) / "manifest.txt") << text; }
  PackReport Build() {
    PackOptions o;
    o.manifest_path = (fs::path(dir_.path()) / "manifest.txt").string();
    o.out_dir = (fs::path(dir_.path()) / "bin").string();
    o.wav_dir = (fs::path(dir_.path()) / "wav").string();
    o.stamp_dir = (fs::path(dir_.path()) / "stamps").string();
    o.jobs = 2;
    return BuildPack(o);
  }
  // The file a name stands for in the program folder: the compressed one.
  fs::path Out(const std::string& name) const { return FindSoundFile((fs::path(dir_.path()) / "bin" / name).string()); }
  fs::path Wav(const std::string& name) const { return fs::path(dir_.path()) / "wav" / name; }

  testing::TempFolder dir_;
};

TEST_F(SmallPack, MakesOnlyWhatChangedAndRemovesWhatLeft) {
  WriteManifest(
      "ding.wav effect bell len=400\n"
      "thud.wav effect block\n"
      "tick.wav effect click\n");
  PackReport r = Build();
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.generated, 3);
  for (const char* name : {"ding.wav", "thud.wav", "tick.wav"}) {
    EXPECT_EQ(Out(name).extension(), ".ogg") << name;
    EXPECT_EQ(LoadSoundFile(Out(name).string())->frames, LoadSoundFile(Wav(name).string())->frames) << name;
  }

  r = Build();
  EXPECT_EQ(r.generated, 0);
  EXPECT_EQ(r.unchanged, 3);

  // One changed line, one entry gone, one file deleted by hand.
  WriteManifest(
      "ding.wav effect bell len=600\n"
      "thud.wav effect block\n");
  fs::remove(Wav("thud.wav"));
  r = Build();
  EXPECT_EQ(r.generated, 2);
  EXPECT_EQ(r.unchanged, 0);
  EXPECT_EQ(r.removed, 1);
  EXPECT_FALSE(fs::exists(Out("tick.wav")));
  EXPECT_FALSE(fs::exists(Wav("tick.wav")));
  EXPECT_NEAR(LoadSoundFile(Out("ding.wav").string())->seconds(), 0.6, 0.05);

  // A compressed file deleted by hand is only encoded again from its WAV
  // file; so is one whose quality changed. A WAV file of an older pack in the
  // program folder, which would play instead, goes.
  fs::remove(Out("thud.wav"));
  std::ofstream(fs::path(dir_.path()) / "bin" / "ding.wav") << "an older pack's file";
  WriteManifest(
      "ding.wav effect bell len=600 quality=0.5\n"
      "thud.wav effect block\n");
  r = Build();
  EXPECT_EQ(r.generated, 0);
  EXPECT_EQ(r.encoded, 2);
  EXPECT_FALSE(fs::exists(fs::path(dir_.path()) / "bin" / "ding.wav"));
  EXPECT_EQ(Out("ding.wav").extension(), ".ogg");
}

TEST_F(SmallPack, EntriesThatCannotBeMadeAreReportedAndLeaveNoFile) {
  WriteManifest(
      "a.wav effect bell lenght=400\n"  // a misspelt option
      "b.wav effect kazoo\n"
      "c.wav effect click min=5000\n"
      "d.wav effect click\n");
  const PackReport r = Build();
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_NE(r.errors[0].find("a.wav: manifest line 1: a.wav: option(s) not used by bell: lenght"), std::string::npos)
      << r.errors[0];
  EXPECT_NE(r.errors[1].find("b.wav: unknown effect recipe kazoo"), std::string::npos) << r.errors[1];
  EXPECT_NE(r.errors[2].find("shorter than min=5000"), std::string::npos) << r.errors[2];
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
    EXPECT_FALSE(fs::exists(Out(name))) << name;
    EXPECT_FALSE(fs::exists(Wav(name))) << name;
  }
  EXPECT_EQ(r.generated, 1);
  // A failed entry is tried again next time.
  EXPECT_EQ(Build().errors.size(), 3u);
}

TEST_F(SmallPack, MaxLengthCutsAnEffectThatRunsLonger) {
  WriteManifest("ding.wav effect bell len=1000 max=300\n");
  ASSERT_TRUE(Build().errors.empty());
  EXPECT_LE(LoadSoundFile(Out("ding.wav").string())->seconds(), 0.3);
}

TEST(Finishing, LimiterKeepsEveryPeakUnderTheCeiling) {
  const int rate = 22050;
  Samples x(rate);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)));
  }
  x[5000] = 1.8f;  // an isolated spike
  x[5001] = -1.6f;
  x[20000] = 0.99f;
  Normalize(x, rate, -10, -1.5);
  EXPECT_LE(PeakDb(x), -1.5 + 1e-6);
  EXPECT_NEAR(ActiveLoudnessDb(x, rate), -10, 0.5);
}

TEST(Finishing, TrimLeavesOnlyThePadAtEachEnd) {
  const int rate = 22050;
  Samples x(rate, 0.0f);
  for (std::size_t i = 8000; i < 12000; ++i) x[i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)) * 0.5);
  TrimSilence(x, rate, -50, 15);
  const double pad = 0.015 * rate;
  EXPECT_NEAR(static_cast<double>(x.size()), 4000 + 2 * pad, 3);
}

TEST(Finishing, LoopRunsFromItsLastSampleIntoItsFirst) {
  // Noise rendered past the loop's end; the join must continue it smoothly.
  Rng rng(7);
  Samples x(30000);
  double v = 0;
  for (float& s : x) {
    v = 0.95 * v + 0.05 * rng.Bipolar();  // smooth, so neighbours are close
    s = static_cast<float>(v);
  }
  const Samples original = x;
  MakeLoop(x, 24000);
  ASSERT_EQ(x.size(), 24000u);
  // Its start continues where its end leaves off, as the original did at 24000.
  EXPECT_NEAR(x.front(), original[24000], 0.02);
  EXPECT_FLOAT_EQ(x.back(), original[23999]);
  // And past the cross-fade it is the original sound again.
  EXPECT_FLOAT_EQ(x[6000], original[6000]);
}

}  // namespace
}  // namespace ringcall::soundpack
