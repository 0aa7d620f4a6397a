// Checks the generated sound pack in the program folder: every file of the
// manifest is there compressed, loads with the runtime's loader as exactly
// as long as the WAV file it was made from, and the formats, levels, lengths
// and loop joins that the programs' timing relies on hold as players hear
// them, decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/programs.h"
#include "runtime/audio/sound_catalogue_check.h"
#include "runtime/audio/sound_loader.h"
#include "tools/soundpack/manifest.h"

namespace ringcall::soundpack {
namespace {

struct PackFile {
  const Entry* entry = nullptr;
  std::string path;                        // the file the name stands for in the program folder
  std::shared_ptr<const SoundData> sound;  // decoded from it
  std::shared_ptr<const SoundData> wav;    // the WAV file it was made from
  int format_tag = 0;                      // of the WAV file
  int bits = 0;
  std::vector<float> mono;  // channel 0 of the decoded sound
};

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The format tag and bits per sample from the file's "fmt " chunk.
std::pair<int, int> FormatOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t pos = 12; pos + 8 <= b.size();) {
    const std::uint32_t size = Le(b, pos + 4, 4);
    if (std::equal(b.begin() + static_cast<std::ptrdiff_t>(pos), b.begin() + static_cast<std::ptrdiff_t>(pos) + 4,
                   "fmt ") &&
        pos + 24 <= b.size()) {
      return {static_cast<int>(Le(b, pos + 8, 2)), static_cast<int>(Le(b, pos + 22, 2))};
    }
    pos += 8 + size + (size & 1);
  }
  return {0, 0};
}

double Peak(const std::vector<float>& x) {
  float p = 0;
  for (float v : x) p = std::max(p, std::abs(v));
  return p;
}

double Db(double gain) { return 20 * std::log10(std::max(gain, 1e-9)); }

// Power mean of the 20 ms blocks within 20 dB of the loudest block, in dBFS.
double ActiveLoudness(const std::vector<float>& x, int rate) {
  const std::size_t block = static_cast<std::size_t>(rate / 50);
  std::vector<double> powers;
  for (std::size_t s = 0; s + block <= x.size(); s += block) {
    double sum = 0;
    for (std::size_t i = s; i < s + block; ++i) sum += static_cast<double>(x[i]) * x[i];
    powers.push_back(sum / static_cast<double>(block));
  }
  if (powers.empty()) return -200;
  const double top = *std::max_element(powers.begin(), powers.end());
  double sum = 0;
  int n = 0;
  for (double p : powers) {
    if (p >= top / 100) {
      sum += p;
      ++n;
    }
  }
  return 10 * std::log10(std::max(sum / n, 1e-20));
}

// Milliseconds at the start and at the end quieter than 60 dB below the peak.
std::pair<double, double> EdgeSilenceMs(const std::vector<float>& x, int rate) {
  const double floor = Peak(x) / 1000;
  std::size_t lead = 0, trail = 0;
  while (lead < x.size() && std::abs(x[lead]) < floor) ++lead;
  while (trail < x.size() && std::abs(x[x.size() - 1 - trail]) < floor) ++trail;
  return {1000.0 * static_cast<double>(lead) / rate, 1000.0 * static_cast<double>(trail) / rate};
}

double Rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// How bright a sound is: the RMS of its first difference over its RMS (this
// grows with the sound's spectral centre).
double Brightness(const std::vector<float>& x) {
  double d = 0, e = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    d += static_cast<double>(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    e += static_cast<double>(x[i]) * x[i];
  }
  return std::sqrt(d / e);
}

double LengthMs(const PackFile& f) { return 1000.0 * static_cast<double>(f.sound->frames) / f.sound->rate; }

// The games play these files looping.
const std::vector<std::string> kLoops{"crowd.wav", "endcrowdloop.wav", "introduction.wav"};
bool IsLoop(const std::string& name) { return std::find(kLoops.begin(), kLoops.end(), name) != kLoops.end(); }

class SoundPack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    manifest_ = std::make_unique<Manifest>(LoadManifest(RINGCALL_SOUND_MANIFEST));
    for (const Entry& e : manifest_->entries) {
      const std::string wav_path = std::string(RINGCALL_SOUND_WAV_DIR) + "/" + e.file;
      PackFile f;
      f.entry = &e;
      f.path = FindSoundFile(std::string(RINGCALL_SOUND_PACK_DIR) + "/" + e.file);
      try {
        f.sound = LoadSoundFile(f.path);
        f.wav = LoadSoundFile(wav_path);
      } catch (const SoundFileError& err) {
        load_errors_[e.file] = err.what();
        continue;
      }
      std::tie(f.format_tag, f.bits) = FormatOf(wav_path);
      for (std::int64_t i = 0; i < f.sound->frames; ++i) {
        f.mono.push_back(f.sound->samples[static_cast<std::size_t>(i * f.sound->channels)]);
      }
      files_[e.file] = std::move(f);
    }
  }
  static void TearDownTestSuite() {
    files_.clear();
    load_errors_.clear();
    manifest_.reset();
  }

  static const PackFile& File(const std::string& name) {
    auto it = files_.find(name);
    if (it == files_.end()) throw std::runtime_error(name + " did not load");
    return it->second;
  }

  static std::unique_ptr<Manifest> manifest_;
  static std::map<std::string, PackFile> files_;
  static std::map<std::string, std::string> load_errors_;
};

std::unique_ptr<Manifest> SoundPack::manifest_;
std::map<std::string, PackFile> SoundPack::files_;
std::map<std::string, std::string> SoundPack::load_errors_;

TEST_F(SoundPack, EveryFileIsCompressedFromSixteenBitPcmAndDecodesToItsLength) {
  for (const auto& [name, why] : load_errors_) ADD_FAILURE() << name << ": " << why;
  for (const auto& [name, f] : files_) {
    EXPECT_TRUE(f.path.ends_with(".ogg")) << name << " is in the program folder as " << f.path;
    EXPECT_EQ(f.format_tag, 1) << name << " was not made as PCM";
    EXPECT_EQ(f.bits, 16) << name;
    EXPECT_EQ(f.sound->channels, 1) << name << ": pan acts on the whole sound, so the pack is mono";
    EXPECT_GT(f.sound->frames, 0) << name;
    // The games' timing, and the traces, hang on every length.
    EXPECT_EQ(f.sound->frames, f.wav->frames) << name;
    EXPECT_EQ(f.sound->rate, f.wav->rate) << name;
  }
  EXPECT_EQ(files_.size() + load_errors_.size(), manifest_->entries.size());
}

// A folder holding only WAV files (an older release's pack, which these are
// as the generator makes them) still passes every program's start-up check;
// the fixture has loaded each of them already.
TEST_F(SoundPack, EveryProgramStartsOnAFolderHoldingOnlyTheWavFiles) {
  for (const ProgramInfo& program : AllPrograms()) {
    const std::vector<SoundFileProblem> problems = CheckSoundFiles(RINGCALL_SOUND_WAV_DIR, program.sounds());
    EXPECT_TRUE(problems.empty()) << program.name << ": " << DescribeSoundFileProblems(problems);
  }
}

TEST_F(SoundPack, PunchesPitchedForTheBodyAreRecordedAt22050Hz) {
  // The games play the body-punch forms at 14000 Hz: lower and slower.
  for (const char* name : {"jabhead.wav", "hookhead.wav", "misshead.wav"}) {
    EXPECT_EQ(File(name).sound->rate, 22050) << name;
  }
}

TEST_F(SoundPack, NoPeakAboveMinusOneDbfsInTheWavFileOrDecoded) {
  for (const auto& [name, f] : files_) {
    EXPECT_LE(Db(Peak(f.wav->samples)), -1.0) << name;
    EXPECT_LE(Db(Peak(f.mono)), -1.0) << name << " decoded";
  }
}

TEST_F(SoundPack, SpeechClipsAreWithinThreeDbOfEachOther) {
  std::vector<std::pair<double, std::string>> levels;
  for (const auto& [name, f] : files_) {
    if (f.entry->kind == Kind::kSpeech) levels.emplace_back(ActiveLoudness(f.mono, f.sound->rate), name);
  }
  ASSERT_FALSE(levels.empty());
  std::sort(levels.begin(), levels.end());
  EXPECT_LE(levels.back().first - levels.front().first, 3.0)
      << "quietest " << levels.front().second << " at " << levels.front().first << " dBFS, loudest "
      << levels.back().second << " at " << levels.back().first << " dBFS";
}

TEST_F(SoundPack, EffectsAndMusicSitUnderTheSpeech) {
  std::vector<double> speech;
  for (const auto& [name, f] : files_) {
    if (f.entry->kind == Kind::kSpeech) speech.push_back(ActiveLoudness(f.mono, f.sound->rate));
  }
  ASSERT_FALSE(speech.empty());
  std::sort(speech.begin(), speech.end());
  const double median = speech[speech.size() / 2];
  for (const auto& [name, f] : files_) {
    if (f.entry->kind == Kind::kSpeech) continue;
    const double level = ActiveLoudness(f.mono, f.sound->rate);
    EXPECT_LE(level, median + 2.0) << name << " would startle against the speech";
    EXPECT_GE(level, median - 16.0) << name << " would be lost under the speech";
  }
}

TEST_F(SoundPack, CuesStartAndEndWithoutSilence) {
  // The games' timing hangs on the lengths of the cues.
  for (const auto& [name, f] : files_) {
    if (IsLoop(name)) continue;
    const auto [lead, trail] = EdgeSilenceMs(f.mono, f.sound->rate);
    EXPECT_LE(lead, 50.0) << name << " starts with silence";
    EXPECT_LE(trail, 50.0) << name << " ends with silence";
  }
}

TEST_F(SoundPack, LoopsJoinEndToStartWithoutAClick) {
  for (const std::string& name : kLoops) {
    const PackFile& f = File(name);
    const std::vector<float>& x = f.mono;
    std::vector<float> steps;
    for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000),
                     steps.end());
    const float typical = steps[steps.size() * 999 / 1000];
    EXPECT_LE(std::abs(x.front() - x.back()), typical) << name << ": the join steps further than the sound ever does";
    // No jump in level at the join either.
    const std::size_t span = static_cast<std::size_t>(f.sound->rate / 5);
    const double end = Rms(x, x.size() - span, x.size()), start = Rms(x, 0, span);
    EXPECT_LE(std::abs(Db(end / start)), 3.0) << name;
    EXPECT_GE(LengthMs(f), 4000.0) << name << " is too short to loop without being noticed";
  }
}

// How long the games give a clip before they load the next sound into the
// same channel (or the same hold would play it twice).
struct Hold {
  const char* name;
  double min_ms;
  double max_ms;
};
constexpr Hold kHolds[] = {
    // clang-format off
    // Names held by the introductions and the results (the shortest hold).
    {"dane.wav", 0, 1250}, {"dangerous.wav", 0, 2500}, {"scarecrow.wav", 0, 1750}, {"fivepack.wav", 0, 1500},
    {"congo.wav", 0, 1250}, {"iceberg.wav", 0, 1000}, {"bronto.wav", 0, 1250}, {"blackjack.wav", 0, 1000},
    {"rhino.wav", 0, 1750}, {"mastadon.wav", 0, 1500}, {"core.wav", 0, 2500},
    {"2.wav", 0, 1840}, {"4.wav", 0, 2190},
    {"ibc9core.wav", 0, 16500}, {"ibc8dangerous.wav", 0, 16000}, {"lsc9core.wav", 0, 12000},
    {"wnc9dangerous.wav", 0, 12000}, {"lsc8dangerous.wav", 0, 16000}, {"wnc8core.wav", 0, 16000},
    // Cheers held 4750 ms on the arena channel before the next cheer.
    {"cheer1.wav", 0, 4750}, {"cheer2.wav", 0, 4750},
    // The fall is held 1200 ms; the crunch 750 ms.
    {"hitcanvas.wav", 0, 1200}, {"crunch.wav", 0, 750},
    // Landed punches: started by a 150 ms hold (which would repeat a shorter
    // sound), then the cheer wait before the next cue.
    {"hmmid.wav", 160, 650}, {"hmhead.wav", 160, 750}, {"hmuc.wav", 160, 600},
    {"hhhead1.wav", 160, 740}, {"hhhead2.wav", 160, 890}, {"hhmid1.wav", 160, 680},
    {"hhmid2.wav", 160, 800}, {"hhuc1.wav", 160, 740}, {"hhuc2.wav", 160, 820},
    // The options menu holds the bell 250 ms, which must not ring twice.
    {"bell.wav", 260, 100000},
    // clang-format on
};

TEST_F(SoundPack, ClipsFitTheTimeTheGamesGiveThem) {
  for (const Hold& h : kHolds) {
    const double ms = LengthMs(File(h.name));
    EXPECT_GE(ms, h.min_ms) << h.name;
    EXPECT_LE(ms, h.max_ms) << h.name;
  }
}

TEST_F(SoundPack, PunchesAndSwingsCanBeToldApartByEar) {
  // A jab is brighter and shorter than a hook.
  EXPECT_GT(Brightness(File("jabhead.wav").mono), 1.3 * Brightness(File("hookhead.wav").mono));
  EXPECT_LT(LengthMs(File("jabhead.wav")), LengthMs(File("hookhead.wav")));
  // Three swings of rising length.
  EXPECT_LT(LengthMs(File("swing25.wav")), LengthMs(File("swing50.wav")));
  EXPECT_LT(LengthMs(File("swing50.wav")), LengthMs(File("swing75.wav")));
}

}  // namespace
}  // namespace ringcall::soundpack
