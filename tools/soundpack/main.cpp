// soundpack: generates the programs' sound pack from the manifest.
//
//   soundpack --manifest FILE --out DIR --wav DIR --stamps DIR [--jobs N] [--verbose]
//   soundpack --manifest FILE --render NAME.wav --to FILE.wav|FILE.ogg
//
//   soundpack --manifest FILE --compare WAV_DIR PACK_DIR [--kind KIND] [--worst N]
//
// The first form brings the pack up to date: the Ogg Vorbis files in --out
// (the program folder), the WAV files they are made from in --wav. The
// second makes one entry into any file, for listening while writing the
// manifest: as the WAV file, or as the pack's compressed file. The third
// measures what the compression changed: each sound of the pack decoded (as
// the programs decode it) against its WAV file, by the log-spectral distance
// in third-octave bands (tools/soundpack/fidelity.h), for the effects and
// the music unless --kind says otherwise (speech, effect, music or all).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/audio/sound_loader.h"
#include "tools/soundpack/fidelity.h"
#include "tools/soundpack/generate.h"
#include "tools/soundpack/ogg_vorbis.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: soundpack --manifest FILE --out DIR --wav DIR --stamps DIR [--jobs N] [--verbose]\n"
               "       soundpack --manifest FILE --render NAME.wav --to FILE.wav|FILE.ogg\n"
               "       soundpack --manifest FILE --compare WAV_DIR PACK_DIR [--kind KIND] [--worst N]\n");
  return 2;
}

// A distance under this is taken for no audible change: see CompareWithWav.
constexpr double kInaudibleDb = 2.0;

// Prints the log-spectral distance of each sound of `kinds` decoded from the
// pack against its WAV file, the worst `worst` of them, and how many reach
// kInaudibleDb. Returns 1 if any sound cannot be loaded or has changed length.
int CompareWithWav(const ringcall::soundpack::Manifest& manifest, const std::string& wav_dir,
                   const std::string& pack_dir, const std::string& kind, int worst) {
  using namespace ringcall;
  using namespace ringcall::soundpack;
  struct Row {
    std::string file;
    const char* kind;
    SpectralDistance d;
  };
  std::vector<Row> rows;
  int failed = 0;
  for (const Entry& e : manifest.entries) {
    const bool wanted = kind == "all" || kind == KindName(e.kind) ||
                        (kind.empty() && (e.kind == Kind::kEffect || e.kind == Kind::kMusic));
    if (!wanted) continue;
    try {
      const auto wav = LoadSoundFile(wav_dir + "/" + e.file);
      const auto packed = LoadSoundFile(FindSoundFile(pack_dir + "/" + e.file));
      if (wav->channels != 1 || packed->channels != 1 || wav->rate != packed->rate) {
        throw std::runtime_error("another format");
      }
      rows.push_back({e.file, KindName(e.kind), LogSpectralDistance(wav->samples, packed->samples, wav->rate)});
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "soundpack: %s: %s\n", e.file.c_str(), ex.what());
      ++failed;
    }
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.d.rms_db > b.d.rms_db; });
  std::map<std::string, std::vector<double>> by_kind;
  int over = 0;
  for (const Row& r : rows) {
    by_kind[r.kind].push_back(r.d.rms_db);
    if (r.d.rms_db >= kInaudibleDb) ++over;
  }
  std::printf(
      "Log-spectral distance of the decoded pack from its WAV files (third-octave bands, 46 ms frames,\n"
      "floor 60 dB under the loudest band); under %.1f dB is taken for no audible change\n\n",
      kInaudibleDb);
  for (auto& [name, values] : by_kind) {
    std::sort(values.begin(), values.end());
    std::printf("  %-7s %3zu files: median %.2f dB, largest %.2f dB\n", name.c_str(), values.size(),
                values[values.size() / 2], values.back());
  }
  std::printf("\n  %d of %zu at or over %.1f dB\n\nThe worst %d:\n", over, rows.size(), kInaudibleDb, worst);
  for (int i = 0; i < worst && i < static_cast<int>(rows.size()); ++i) {
    const Row& r = rows[static_cast<std::size_t>(i)];
    std::printf("  %-22s %-7s %5.2f dB (largest band difference %5.1f dB, %d cells)\n", r.file.c_str(), r.kind,
                r.d.rms_db, r.d.worst_db, r.d.cells);
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ringcall::soundpack;
  PackOptions options;
  std::string render, to, compare_wav, compare_pack, kind;
  int worst = 5;
  for (int i = 1; i < argc; ++i) {
    try {
      const std::string arg = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--manifest") {
        options.manifest_path = value();
      } else if (arg == "--out") {
        options.out_dir = value();
      } else if (arg == "--wav") {
        options.wav_dir = value();
      } else if (arg == "--stamps") {
        options.stamp_dir = value();
      } else if (arg == "--jobs") {
        options.jobs = std::atoi(value().c_str());
      } else if (arg == "--verbose") {
        options.verbose = true;
      } else if (arg == "--render") {
        render = value();
      } else if (arg == "--to") {
        to = value();
      } else if (arg == "--compare") {
        compare_wav = value();
        compare_pack = value();
      } else if (arg == "--kind") {
        kind = value();
      } else if (arg == "--worst") {
        worst = std::atoi(value().c_str());
      } else {
        return Usage();
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "soundpack: %s\n", e.what());
      return Usage();
    }
  }
  if (options.manifest_path.empty()) return Usage();
  try {
    if (!compare_wav.empty()) {
      return CompareWithWav(LoadManifest(options.manifest_path), compare_wav, compare_pack, kind, worst);
    }
    if (!render.empty()) {
      if (to.empty()) return Usage();
      const Manifest manifest = LoadManifest(options.manifest_path);
      const Entry* entry = manifest.Find(render);
      if (entry == nullptr) throw ManifestError(render + " is not in the manifest");
      const Clip clip = RenderEntry(manifest, *entry, to);
      if (to.ends_with(".ogg")) {
        WriteOggVorbis(to, Pcm16(clip), clip.rate, QualityOf(manifest, *entry), 1);
      } else {
        WriteWav16(to, clip);
      }
      return 0;
    }
    if (options.out_dir.empty() || options.wav_dir.empty() || options.stamp_dir.empty()) return Usage();
    const auto start = std::chrono::steady_clock::now();
    const PackReport report = BuildPack(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& e : report.errors) std::fprintf(stderr, "soundpack: %s\n", e.c_str());
    if (report.generated > 0 || report.encoded > 0 || report.removed > 0 || !report.errors.empty()) {
      std::printf("soundpack: %d made, %d encoded again, %d unchanged, %d removed, %zu failed (%.1f s)\n",
                  report.generated, report.encoded, report.unchanged, report.removed, report.errors.size(), seconds);
    }
    return report.errors.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soundpack: %s\n", e.what());
    return 1;
  }
}
