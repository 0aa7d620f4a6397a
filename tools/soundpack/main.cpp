// soundpack: generates the programs' sound pack from the manifest.
//
//   soundpack --manifest FILE --out DIR --wav DIR --stamps DIR [--jobs N] [--verbose]
//   soundpack --manifest FILE --render NAME.wav --to FILE.wav|FILE.ogg
//
// The first form brings the pack up to date: the Ogg Vorbis files in --out
// (the program folder), the WAV files they are made from in --wav. The
// second makes one entry into any file, for listening while writing the
// manifest: as the WAV file, or as the pack's compressed file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/soundpack/generate.h"
#include "tools/soundpack/ogg_vorbis.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: soundpack --manifest FILE --out DIR --wav DIR --stamps DIR [--jobs N] [--verbose]\n"
               "       soundpack --manifest FILE --render NAME.wav --to FILE.wav|FILE.ogg\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ringcall::soundpack;
  PackOptions options;
  std::string render, to;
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
