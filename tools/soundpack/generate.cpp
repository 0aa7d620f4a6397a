#include "tools/soundpack/generate.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "runtime/audio/sound_loader.h"
#include "tools/soundpack/ogg_vorbis.h"
#include "tools/soundpack/synth.h"

namespace fs = std::filesystem;

namespace ringcall::soundpack {

namespace {

constexpr double kCeilingDb = -1.5;         // a little under the -1 dBFS limit, for rounding
constexpr double kDecodedCeilingDb = -1.0;  // the limit, for the compressed file decoded
constexpr int kEffectRate = 22050;
// libvorbis's qualities for each kind (see DefaultQuality). Speech at q2:
// against the WAV files, the intelligibility benchmark's recogniser lost 1.3
// points of words clean and 1.1 over the crowd at q1, 0.5 and 0.9 at q2; q3
// would take the Windows zip over 8 MB.
constexpr double kSpeechQuality = 0.2;
constexpr double kEffectQuality = 0.2;
constexpr double kMusicQuality = -0.1;

// The 16-bit samples of a WAV file the generator wrote, exactly.
std::vector<std::int16_t> ReadPcm16(const std::string& path, int& rate) {
  const std::shared_ptr<const SoundData> sound = LoadSoundFile(path);
  if (sound->channels != 1) throw std::runtime_error(path + " is not mono");
  rate = sound->rate;
  std::vector<std::int16_t> pcm;
  pcm.reserve(sound->samples.size());
  for (const float v : sound->samples) pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32768.0f)));
  return pcm;
}

// The compressed file of `pcm`, decoded as the programs decode it, peaks
// under the same ceiling as the WAV file (lossy coding moves a peak by up to
// a few decibels: a plosive's, for one). Where it would not, the sound is
// turned down until it does, WAV file and all (`turned_down`), so that the
// two stay the same sound.
std::string EncodeUnderCeiling(std::vector<std::int16_t>& pcm, int rate, double quality, std::uint32_t serial,
                               bool& turned_down) {
  const float ceiling = static_cast<float>(DbToGain(kDecodedCeilingDb));
  for (int attempt = 0;; ++attempt) {
    std::string ogg = EncodeOggVorbis(pcm, 1, rate, quality, serial);
    const std::shared_ptr<const SoundData> decoded =
        DecodeSound({reinterpret_cast<const std::uint8_t*>(ogg.data()), ogg.size()});
    float peak = 0;
    for (const float v : decoded->samples) peak = std::max(peak, std::fabs(v));
    if (peak <= ceiling) return ogg;
    // The sound is encoded at most five times, with four turn-downs between.
    if (attempt == 4) throw std::runtime_error("its decoded peaks stay over the ceiling");
    // Encoding quieter samples need not lower the decoded peak in exact proportion, so the gain
    // aims half a percent under the ceiling. With a ceiling of 0.891 and a peak of 0.95 it is
    // about 0.933. The caller's samples are changed in place, and each further attempt starts from
    // the already quieter ones.
    const double gain = 0.995 * ceiling / peak;
    for (std::int16_t& v : pcm) v = static_cast<std::int16_t>(std::lround(v * gain));
    turned_down = true;
  }
}

// The stamp's second line: how the compressed file is made from the WAV file.
std::string EncodingStamp(double quality) {
  char buf[80];
  // BuildPack compares this text as a whole, so changing its wording encodes every file again.
  // Qualities that agree to three decimals count as the same.
  std::snprintf(buf, sizeof buf, "vorbis q=%.3f, decoded peaks under %.1f dBFS", quality, kDecodedCeilingDb);
  return buf;
}

std::string Hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// A manifest line without its quality= option, which changes only how the
// sound is encoded, not the sound (the stamp's second line holds it).
std::string WithoutQuality(const std::string& line) {
  // The white space before the option goes with it, so adding or removing quality=0.3 at the end
  // of a line leaves the same text to hash.
  static const std::regex quality(R"(\s+quality=\S*)");
  return std::regex_replace(line, quality, "");
}

// Call this after everything that reads the options: a key counts as unused until someone has
// asked for it, so an earlier call would refuse good options.
void CheckOptionsUsed(const Entry& entry, const Options& options) {
  const std::vector<std::string> unused = options.Unused();
  if (unused.empty()) return;
  std::string list;
  for (const std::string& key : unused) list += (list.empty() ? "" : ", ") + key;
  throw ManifestError("manifest line " + std::to_string(entry.line_number) + ": " + entry.file +
                      ": option(s) not used by " + entry.source + ": " + list);
}

void ScaleLoop(Samples& x, int rate, double target_db) {
  // A loop is only scaled: a limiter's gain would differ at its two ends.
  double gain = DbToGain(target_db - ActiveLoudnessDb(x, rate));
  // The peak is judged as it would be after the gain. A peak of 0.6 with a gain of 2 would reach
  // 1.2; the ceiling is about 0.841, so the gain drops to about 1.4 and the loop ends up quieter
  // than its target level instead of clipped.
  const double peak = DbToGain(PeakDb(x)) * gain;
  if (peak > DbToGain(kCeilingDb)) gain *= DbToGain(kCeilingDb) / peak;
  for (float& v : x) v = static_cast<float>(v * gain);
}

Clip RenderSynth(const Entry& entry, const Options& options) {
  const Recipe recipe = entry.kind == Kind::kMusic ? FindMusicRecipe(entry.source) : FindEffectRecipe(entry.source);
  const int rate = static_cast<int>(options.Number("rate", kEffectRate));
  const auto seed = static_cast<std::uint64_t>(options.Number("seed", 0));
  // The file name's hash goes into the number, so entries that share a recipe need not share a
  // seed; seed=1 shifts it by one without renaming the file.
  Synth synth(rate, Hash64(entry.file.data(), entry.file.size()) + seed, options);
  Clip clip{recipe(synth), rate};
  const double level = options.Number("level", entry.kind == Kind::kMusic ? -22 : -20);
  if (synth.loop()) {
    ScaleLoop(clip.samples, rate, level);
  } else {
    TrimSilence(clip.samples, rate, -50, 15);
    Normalize(clip.samples, rate, level, kCeilingDb);
    // Zero means no cut. The option is read here only for sounds that do not loop, so max= on a
    // loop is reported as unused unless something else reads it.
    if (const double max = options.Number("max", 0); max > 0) CutTo(clip.samples, rate, max);
  }
  return clip;
}

// Shifting instead of copying memory puts the low byte first on any machine, as a WAV file needs.
// PutLe32 builds on this by writing the low half first.
void PutLe16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void PutLe32(std::string& out, unsigned v) {
  PutLe16(out, v & 0xffff);
  PutLe16(out, (v >> 16) & 0xffff);
}

}  // namespace

// The line number is left out, so moving an entry within the manifest makes nothing again. A
// speech entry takes in its voice's line, so editing a voice makes every sound that uses it again.
// ParseManifest has already refused unknown voices, so at() finds this one.
std::string StampOf(const Manifest& manifest, const Entry& entry) {
  std::string basis = std::string(kGeneratorVersion) + '\n' + WithoutQuality(entry.text);
  if (entry.kind == Kind::kSpeech) basis += '\n' + WithoutQuality(manifest.voices.at(entry.source).line);
  return Hex(Hash64(basis.data(), basis.size()));
}

Clip RenderEntry(const Manifest& manifest, const Entry& entry, const std::string& work) {
  // Reading an option marks it as used even through a const reference. The copy keeps these marks,
  // and the voice's options added below, out of the manifest that the worker threads share.
  Options options = entry.options;
  Clip clip;
  if (entry.kind == Kind::kSpeech) {
    const Voice& voice = manifest.voices.at(entry.source);
    options.Underlay(voice.options);
    clip = SynthesizeSpeech(entry, voice, options, work);
  } else {
    clip = RenderSynth(entry, options);
  }
  // 11,025 samples at 22,050 Hz last 500 ms: min=500 accepts them, min=501 does not.
  const double ms = 1000.0 * static_cast<double>(clip.samples.size()) / clip.rate;
  if (const double min = options.Number("min", 0); ms < min) {
    throw ManifestError(entry.file + " is " + std::to_string(static_cast<int>(ms)) +
                        " ms, shorter than min=" + std::to_string(static_cast<int>(min)));
  }
  options.Number("quality", 0);  // read by the encoding (QualityOf)
  CheckOptionsUsed(entry, options);
  return clip;
}

std::vector<std::int16_t> Pcm16(const Clip& clip) {
  std::vector<std::int16_t> pcm;
  pcm.reserve(clip.samples.size());
  // Clamping comes before scaling, since a sample of 1.2 would give 39320 and not fit in 16 bits.
  // Full scale maps to 32767 and -32767.
  for (const float v : clip.samples)
    pcm.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
  return pcm;
}

void WriteWav16(const std::string& path, const Clip& clip) { WriteWav16(path, Pcm16(clip), clip.rate); }

void WriteWav16(const std::string& path, const std::vector<std::int16_t>& pcm, int rate) {
  const auto data_bytes = static_cast<unsigned>(pcm.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // The RIFF size leaves out its own first eight bytes: 100 samples are 200 data bytes, so 236 is
  // stored here and the file is 244 bytes long.
  PutLe32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  PutLe32(out, 16);
  PutLe16(out, 1);  // PCM
  PutLe16(out, 1);  // mono
  PutLe32(out, static_cast<unsigned>(rate));
  // Bytes per second, then bytes per sample and bits per sample; the three must change together if
  // the format ever does.
  PutLe32(out, static_cast<unsigned>(rate * 2));
  PutLe16(out, 2);
  PutLe16(out, 16);
  out += "data";
  PutLe32(out, data_bytes);
  for (const std::int16_t s : pcm) PutLe16(out, static_cast<unsigned>(static_cast<std::uint16_t>(s)));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing writes out what is still buffered, so a full disk shows in the stream's state before
  // the test below.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

double DefaultQuality(Kind kind) {
  switch (kind) {
    case Kind::kSpeech: return kSpeechQuality;
    case Kind::kEffect: return kEffectQuality;
    case Kind::kMusic: return kMusicQuality;
  }
  // Reached only by a value outside the enum.
  return kEffectQuality;
}

double QualityOf(const Manifest& manifest, const Entry& entry) {
  Options options = entry.options;
  if (entry.kind == Kind::kSpeech) options.Underlay(manifest.voices.at(entry.source).options);
  return options.Number("quality", DefaultQuality(entry.kind));
}

std::string CompressedName(const std::string& file) {
  // A name without the ending, or one that is nothing but ".wav", keeps all its characters and
  // gets ".ogg" added.
  const std::string stem = file.size() > 4 && file.ends_with(".wav") ? file.substr(0, file.size() - 4) : file;
  return stem + ".ogg";
}

PackReport BuildPack(const PackOptions& options) {
  const Manifest manifest = LoadManifest(options.manifest_path);
  const fs::path out_dir(options.out_dir);
  const fs::path wav_dir(options.wav_dir.empty() ? options.out_dir : options.wav_dir);
  fs::create_directories(out_dir);
  fs::create_directories(wav_dir);
  fs::create_directories(options.stamp_dir);
  PackReport report;
  // A WAV file left in the program folder by an older pack would be played
  // instead of the compressed file beside it.
  const bool apart = !fs::equivalent(out_dir, wav_dir);
  const auto remove_old_wav = [&](const std::string& file) {
    if (apart) fs::remove(out_dir / file);
  };

  // Files of entries that have left the manifest go with them.
  for (const auto& item : fs::directory_iterator(options.stamp_dir)) {
    if (item.path().extension() != ".stamp") continue;
    // Taking off ".stamp" leaves the entry's name: "bell.wav.stamp" gives "bell.wav".
    const std::string file = item.path().stem().string();
    if (manifest.Find(file) != nullptr) continue;
    fs::remove(wav_dir / file);
    fs::remove(out_dir / CompressedName(file));
    remove_old_wav(file);
    // The stamp goes last: if an earlier removal throws, it is still there for the next build to
    // find the leftovers by.
    fs::remove(item.path());
    ++report.removed;
  }

  struct Job {
    // Points into the manifest's entries, which must not change until the threads are joined.
    const Entry* entry;
    std::string stamp;     // of the sound
    std::string encoding;  // of the compressed file
    bool render;           // false: the WAV file is up to date, only encode it
  };
  std::vector<Job> jobs;
  for (const Entry& e : manifest.entries) {
    const std::string stamp = StampOf(manifest, e);
    // A quality= that is not a number throws here, outside any job, and so stops the whole build
    // instead of failing one entry.
    const std::string encoding = EncodingStamp(QualityOf(manifest, e));
    std::ifstream in(fs::path(options.stamp_dir) / (e.file + ".stamp"));
    // A missing stamp leaves both strings empty, which match nothing, so a new entry is rendered.
    // A matching first line alone, with the WAV file present, leads to encoding only.
    std::string old_stamp, old_encoding;
    std::getline(in, old_stamp);
    std::getline(in, old_encoding);
    const bool sound_current = old_stamp == stamp && fs::exists(wav_dir / e.file);
    if (sound_current && old_encoding == encoding && fs::exists(out_dir / CompressedName(e.file))) {
      ++report.unchanged;
    } else {
      jobs.push_back({&e, stamp, encoding, !sound_current});
    }
  }
  // Longest first, so that both processors finish together.
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    // Speech is weighed by the length of its words: 40 characters give 42, behind an effect or
    // music at 2000 and ahead of an encode-only job at 1. The sort is stable, so equal weights
    // keep the manifest's order.
    auto weight = [](const Job& j) {
      if (!j.render) return std::size_t{1};
      return j.entry->kind == Kind::kSpeech ? j.entry->words.size() + 2 : std::size_t{2000};
    };
    return weight(a) > weight(b);
  });

  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  auto worker = [&] {
    for (;;) {
      // The atomic increment hands each index to one thread only.
      const std::size_t i = next++;
      if (i >= jobs.size()) return;
      const Job& job = jobs[i];
      const Entry& e = *job.entry;
      const fs::path stamp_path = fs::path(options.stamp_dir) / (e.file + ".stamp");
      // The entry's name keeps threads apart and the process number keeps two running builds
      // apart, so no two write the same temporary file.
      const std::string work = (fs::path(options.stamp_dir) / (e.file + "." + std::to_string(getpid()))).string();
      try {
        // Removed before any work and written again only at the end, so a job that fails or is cut
        // short leaves no stamp and is made again by the next build.
        fs::remove(stamp_path);
        std::vector<std::int16_t> pcm;
        int rate = 0;
        if (job.render) {
          const Clip clip = RenderEntry(manifest, e, work);
          pcm = Pcm16(clip);
          rate = clip.rate;
        } else {
          pcm = ReadPcm16((wav_dir / e.file).string(), rate);
        }
        const double seconds = static_cast<double>(pcm.size()) / rate;
        const auto serial = static_cast<std::uint32_t>(Hash64(e.file.data(), e.file.size()));
        bool turned_down = false;
        const std::string ogg = EncodeUnderCeiling(pcm, rate, QualityOf(manifest, e), serial, turned_down);
        // An encode-only job leaves the WAV file alone unless the ceiling changed its samples.
        if (job.render || turned_down) {
          WriteWav16(work + ".wav", pcm, rate);
          // Renaming a finished file keeps a half-written one from ever standing under the final
          // name. It works only within one file system, so the stamp folder must share one with
          // both output folders.
          fs::rename(work + ".wav", wav_dir / e.file);
        }
        {
          std::ofstream file(work + ".ogg", std::ios::binary | std::ios::trunc);
          file.write(ogg.data(), static_cast<std::streamsize>(ogg.size()));
          file.close();
          if (!file) throw std::runtime_error("cannot write " + work + ".ogg");
        }
        fs::rename(work + ".ogg", out_dir / CompressedName(e.file));
        remove_old_wav(e.file);
        std::ofstream(stamp_path) << job.stamp << '\n' << job.encoding << '\n';
        // Taken only after the slow work, so that the threads render and encode side by side; it
        // covers the counters and the printing.
        std::lock_guard lock(mutex);
        ++(job.render ? report.generated : report.encoded);
        if (options.verbose) std::printf("soundpack: %s (%.2f s)\n", e.file.c_str(), seconds);
      } catch (const std::exception& ex) {
        // The lock taken inside the try block has been released by now, so locking the same mutex
        // again cannot deadlock.
        std::lock_guard lock(mutex);
        report.errors.push_back(e.file + ": " + ex.what());
      }
    }
  };
  int threads = options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which becomes 1. The inner max keeps the upper bound from
  // falling below the lower when there are no jobs; the single thread then returns at once.
  threads = std::clamp(threads, 1, std::max(1, static_cast<int>(jobs.size())));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  // Threads finish in no fixed order; sorting makes the report the same from run to run.
  std::sort(report.errors.begin(), report.errors.end());
  return report;
}

}  // namespace ringcall::soundpack
