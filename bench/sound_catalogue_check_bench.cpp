// What the start-up check of the sound catalogue costs: every program's
// catalogue, as files of a typical effect's size (1 s of 22,050 Hz 16-bit
// mono), checked from their headers, against loading and decoding them all.
// The files were just written, so both figures are for a warm file cache; a
// cold start adds one disk seek per file to each.
//
//   build/bench/sound_catalogue_check_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "apps/programs.h"
#include "runtime/audio/sound_catalogue_check.h"
#include "runtime/audio/sound_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> ToneFile(int rate, double seconds) {
  const std::uint32_t frames = static_cast<std::uint32_t>(rate * seconds);
  const std::uint32_t data = frames * 2;
  std::vector<char> bytes(44 + data);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
  };
  std::copy_n("RIFF", 4, bytes.begin());
  put32(4, 36 + data);
  std::copy_n("WAVEfmt ", 8, bytes.begin() + 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, static_cast<std::uint32_t>(rate));
  put32(28, static_cast<std::uint32_t>(rate) * 2);
  put16(32, 2);
  put16(34, 16);
  std::copy_n("data", 4, bytes.begin() + 36);
  put32(40, data);
  for (std::uint32_t i = 0; i < frames; ++i) put16(44 + 2 * i, static_cast<std::uint16_t>((i * 37) & 0x3fff));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ringcall-catalogue-bench";
  std::filesystem::create_directories(folder);
  const std::vector<char> tone = ToneFile(22050, 1.0);
  for (const ringcall::ProgramInfo& program : ringcall::AllPrograms()) {
    const std::vector<std::string> names = program.sounds();
    for (const std::string& name : names) {
      std::ofstream(folder / name, std::ios::binary).write(tone.data(), static_cast<std::streamsize>(tone.size()));
    }
    std::vector<double> check_ms, load_ms;
    for (int r = 0; r < rounds; ++r) {
      const auto t0 = Clock::now();
      const auto problems = ringcall::CheckSoundFiles(folder.string(), names);
      const auto t1 = Clock::now();
      for (const std::string& name : names) ringcall::LoadSoundFile((folder / name).string());
      const auto t2 = Clock::now();
      if (!problems.empty()) return 1;
      check_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      load_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    std::sort(check_ms.begin(), check_ms.end());
    std::sort(load_ms.begin(), load_ms.end());
    std::printf("%-12s %3zu files: header check %6.2f ms (median of %d), loading them all %7.2f ms\n",
                std::string(program.name).c_str(), names.size(), check_ms[check_ms.size() / 2], rounds,
                load_ms[load_ms.size() / 2]);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
