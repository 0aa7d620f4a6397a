#include "tools/soundpack/generate.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tools/soundpack/synth.h"

namespace fs = std::filesystem;

namespace ringcall::soundpack {

namespace {

constexpr double kCeilingDb = -1.5;  // a little under the -1 dBFS limit, for rounding
constexpr int kEffectRate = 22050;

std::string Hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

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
  const double peak = DbToGain(PeakDb(x)) * gain;
  if (peak > DbToGain(kCeilingDb)) gain *= DbToGain(kCeilingDb) / peak;
  for (float& v : x) v = static_cast<float>(v * gain);
}

Clip RenderSynth(const Entry& entry, const Options& options) {
  const Recipe recipe = entry.kind == Kind::kMusic ? FindMusicRecipe(entry.source) : FindEffectRecipe(entry.source);
  const int rate = static_cast<int>(options.Number("rate", kEffectRate));
  const auto seed = static_cast<std::uint64_t>(options.Number("seed", 0));
  Synth synth(rate, Hash64(entry.file.data(), entry.file.size()) + seed, options);
  Clip clip{recipe(synth), rate};
  const double level = options.Number("level", entry.kind == Kind::kMusic ? -22 : -20);
  if (synth.loop()) {
    ScaleLoop(clip.samples, rate, level);
  } else {
    TrimSilence(clip.samples, rate, -50, 15);
    Normalize(clip.samples, rate, level, kCeilingDb);
    if (const double max = options.Number("max", 0); max > 0) CutTo(clip.samples, rate, max);
  }
  return clip;
}

void PutLe16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void PutLe32(std::string& out, unsigned v) {
  PutLe16(out, v & 0xffff);
  PutLe16(out, (v >> 16) & 0xffff);
}

}  // namespace

std::string StampOf(const Manifest& manifest, const Entry& entry) {
  std::string basis = std::string(kGeneratorVersion) + '\n' + entry.text;
  if (entry.kind == Kind::kSpeech) basis += '\n' + manifest.voices.at(entry.source).line;
  return Hex(Hash64(basis.data(), basis.size()));
}

Clip RenderEntry(const Manifest& manifest, const Entry& entry, const std::string& work) {
  Options options = entry.options;
  Clip clip;
  if (entry.kind == Kind::kSpeech) {
    const Voice& voice = manifest.voices.at(entry.source);
    options.Underlay(voice.options);
    clip = SynthesizeSpeech(entry, voice, options, work);
  } else {
    clip = RenderSynth(entry, options);
  }
  const double ms = 1000.0 * static_cast<double>(clip.samples.size()) / clip.rate;
  if (const double min = options.Number("min", 0); ms < min) {
    throw ManifestError(entry.file + " is " + std::to_string(static_cast<int>(ms)) +
                        " ms, shorter than min=" + std::to_string(static_cast<int>(min)));
  }
  CheckOptionsUsed(entry, options);
  return clip;
}

void WriteWav16(const std::string& path, const Clip& clip) {
  const auto data_bytes = static_cast<unsigned>(clip.samples.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  PutLe32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  PutLe32(out, 16);
  PutLe16(out, 1);  // PCM
  PutLe16(out, 1);  // mono
  PutLe32(out, static_cast<unsigned>(clip.rate));
  PutLe32(out, static_cast<unsigned>(clip.rate * 2));
  PutLe16(out, 2);
  PutLe16(out, 16);
  out += "data";
  PutLe32(out, data_bytes);
  for (float v : clip.samples) {
    const long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    PutLe16(out, static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(s))));
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

PackReport BuildPack(const PackOptions& options) {
  const Manifest manifest = LoadManifest(options.manifest_path);
  fs::create_directories(options.out_dir);
  fs::create_directories(options.stamp_dir);
  PackReport report;

  // Files of entries that have left the manifest go with them.
  for (const auto& item : fs::directory_iterator(options.stamp_dir)) {
    if (item.path().extension() != ".stamp") continue;
    const std::string file = item.path().stem().string();
    if (manifest.Find(file) != nullptr) continue;
    fs::remove(fs::path(options.out_dir) / file);
    fs::remove(item.path());
    ++report.removed;
  }

  struct Job {
    const Entry* entry;
    std::string stamp;
  };
  std::vector<Job> jobs;
  for (const Entry& e : manifest.entries) {
    const std::string stamp = StampOf(manifest, e);
    const fs::path stamp_path = fs::path(options.stamp_dir) / (e.file + ".stamp");
    std::ifstream in(stamp_path);
    std::string old;
    std::getline(in, old);
    if (old == stamp && fs::exists(fs::path(options.out_dir) / e.file)) {
      ++report.unchanged;
    } else {
      jobs.push_back({&e, stamp});
    }
  }
  // Longest first, so that both processors finish together.
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    auto weight = [](const Job& j) { return j.entry->kind == Kind::kSpeech ? j.entry->words.size() : 2000; };
    return weight(a) > weight(b);
  });

  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  auto worker = [&] {
    for (;;) {
      const std::size_t i = next++;
      if (i >= jobs.size()) return;
      const Entry& e = *jobs[i].entry;
      const fs::path stamp_path = fs::path(options.stamp_dir) / (e.file + ".stamp");
      const std::string work = (fs::path(options.stamp_dir) / (e.file + "." + std::to_string(getpid()))).string();
      try {
        fs::remove(stamp_path);
        const Clip clip = RenderEntry(manifest, e, work);
        const std::string tmp = work + ".wav";
        WriteWav16(tmp, clip);
        fs::rename(tmp, fs::path(options.out_dir) / e.file);
        std::ofstream(stamp_path) << jobs[i].stamp << '\n';
        std::lock_guard lock(mutex);
        ++report.generated;
        if (options.verbose) {
          std::printf("soundpack: %s (%.2f s)\n", e.file.c_str(), static_cast<double>(clip.samples.size()) / clip.rate);
        }
      } catch (const std::exception& ex) {
        std::lock_guard lock(mutex);
        report.errors.push_back(e.file + ": " + ex.what());
      }
    }
  };
  int threads = options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, std::max(1, static_cast<int>(jobs.size())));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  std::sort(report.errors.begin(), report.errors.end());
  return report;
}

}  // namespace ringcall::soundpack
