// soundpack: generates the programs' sound pack from the manifest.
//
//   soundpack --manifest FILE --out DIR --stamps DIR [--jobs N] [--verbose]
//   soundpack --manifest FILE --render NAME.wav --to FILE.wav
//
// The first form brings the pack in DIR up to date; the second makes one
// entry into any file, for listening while writing the manifest.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/soundpack/generate.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: soundpack --manifest FILE --out DIR --stamps DIR [--jobs N] [--verbose]\n"
               "       soundpack --manifest FILE --render NAME.wav --to FILE.wav\n");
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
      WriteWav16(to, RenderEntry(manifest, *entry, to));
      return 0;
    }
    if (options.out_dir.empty() || options.stamp_dir.empty()) return Usage();
    const auto start = std::chrono::steady_clock::now();
    const PackReport report = BuildPack(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& e : report.errors) std::fprintf(stderr, "soundpack: %s\n", e.c_str());
    if (report.generated > 0 || report.removed > 0 || !report.errors.empty()) {
      std::printf("soundpack: %d made, %d unchanged, %d removed, %zu failed (%.1f s)\n", report.generated,
                  report.unchanged, report.removed, report.errors.size(), seconds);
    }
    return report.errors.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soundpack: %s\n", e.what());
    return 1;
  }
}
