#include "tests/support/sound_folder.h"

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

void SoundFolder::AddTone(const std::string& name, const ToneSpec& tone) { AddFile(name, ToneWav(tone)); }

void SoundFolder::AddTones(const std::vector<std::string>& names, const ToneSpec& tone) {
  for (const std::string& n : names) AddTone(n, tone);
}

}  // namespace ringcall::testing
