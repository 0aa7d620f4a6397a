#include "tests/support/sound_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ringcall::testing {

namespace {
void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

std::vector<std::uint8_t> ToneWav(const ToneSpec& s) {
  const std::uint32_t frames = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.ms) * s.rate / 1000);
  const std::uint32_t data = frames * 2u * static_cast<std::uint32_t>(s.channels);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data);
  PutTag(out, "RIFF");
  Put(out, 36 + data, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put(out, 16, 4);
  Put(out, 1, 2);
  Put(out, static_cast<std::uint32_t>(s.channels), 2);
  Put(out, static_cast<std::uint32_t>(s.rate), 4);
  Put(out, static_cast<std::uint32_t>(s.rate * 2 * s.channels), 4);
  Put(out, static_cast<std::uint32_t>(2 * s.channels), 2);
  Put(out, 16, 2);
  PutTag(out, "data");
  Put(out, data, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double x = s.amplitude * std::sin(2 * M_PI * s.hz * i / s.rate);
    const auto v = static_cast<std::int16_t>(std::lround(x * 32767));
    for (int c = 0; c < s.channels; ++c) Put(out, static_cast<std::uint16_t>(v), 2);
  }
  return out;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ringcall-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void SoundFolder::AddFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(PathOf(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

double ToneLevel(const SoundData& sound, double hz, std::int64_t from_ms, std::int64_t to_ms) {
  // Blocks of 50 ms under a Hann window, their powers averaged: sines of other
  // frequencies leak next to nothing, and bursts of the same sine at unrelated
  // phases add up as they sound rather than cancelling.
  const std::int64_t block = sound.rate / 20;
  const std::int64_t first = from_ms * sound.rate / 1000;
  const std::int64_t last = std::min(sound.frames, to_ms * sound.rate / 1000);
  double power = 0;
  int blocks = 0;
  for (std::int64_t start = first; start + block <= last; start += block, ++blocks) {
    double re = 0, im = 0, weight = 0;
    for (std::int64_t n = 0; n < block; ++n) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(n) / static_cast<double>(block));
      const double x = sound.samples[static_cast<std::size_t>((start + n) * sound.channels)];
      const double phase = 2 * M_PI * hz * static_cast<double>(start + n) / sound.rate;
      re += w * x * std::cos(phase);
      im += w * x * std::sin(phase);
      weight += w;
    }
    power += (re * re + im * im) / (weight * weight);
  }
  return 10 * std::log10(4 * power / std::max(blocks, 1) + 1e-24);
}

void SoundFolder::AddTone(const std::string& name, const ToneSpec& tone) { AddFile(name, ToneWav(tone)); }

void SoundFolder::AddTones(const std::vector<std::string>& names, const ToneSpec& tone) {
  for (const std::string& n : names) AddTone(n, tone);
}

}  // namespace ringcall::testing
