#include "runtime/audio/sound_loader.h"

#include "runtime/audio/resampler.h"

#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/audio/ogg_vorbis.h"
#include "runtime/platform/platform.h"

namespace ringcall {

namespace {

// Float samples beyond this (60 dB over full scale) are not a recording.
constexpr float kMaxSampleMagnitude = 1000.0f;

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t ReadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void ConfigureSdlWaveReader() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The chunk walk below has already checked every size against the file;
    // a data chunk that still comes up short is an error, not silence.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    SDL_SetHint(SDL_HINT_WAVE_FACT_CHUNK, "ignore");
    // SDL chooses its sample converters at the first conversion it sets up,
    // without a lock: two threads loading their first WAV file at once could
    // find none chosen ("No conversion from source format to float
    // available"). One set up here, once, chooses them before any other.
    SDL_AudioCVT cvt;
    SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 22050, AUDIO_F32SYS, 1, 22050);
  });
}

// Walks the RIFF chunks before SDL sees the file, so that a header claiming
// absurd sizes is refused with a clear reason instead of a huge allocation.
void CheckChunks(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12) throw SoundFileError("file too short for a WAV header");
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    throw SoundFileError("not a RIFF WAVE file");
  }
  const std::uint8_t* fmt = nullptr;
  bool have_data = false;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* head = bytes.data() + pos;
    const std::uint32_t size = ReadLe32(head + 4);
    const std::size_t left = bytes.size() - pos - 8;
    const bool is_fmt = std::memcmp(head, "fmt ", 4) == 0;
    const bool is_data = std::memcmp(head, "data", 4) == 0;
    if (size > left) {
      if (is_data) throw SoundFileError("data chunk runs past the end of the file");
      if (is_fmt) throw SoundFileError("format chunk runs past the end of the file");
      throw SoundFileError("a chunk runs past the end of the file");
    }
    if (is_fmt && fmt == nullptr) {
      if (size < 16) throw SoundFileError("format chunk too short");
      fmt = head + 8;
      const std::uint16_t channels = ReadLe16(fmt + 2);
      const std::uint32_t rate = ReadLe32(fmt + 4);
      const std::uint16_t block_align = ReadLe16(fmt + 12);
      if (channels == 0) throw SoundFileError("format chunk declares zero channels");
      if (channels > 2) throw SoundFileError("only mono and stereo sounds are supported");
      if (rate < 1000 || rate > 384000) throw SoundFileError("sample rate out of range");
      if (block_align == 0) throw SoundFileError("format chunk declares a block align of zero");
    }
    if (is_data) {
      if (fmt == nullptr) throw SoundFileError("data chunk before the format chunk");
      // Refused before anything is decoded: the decoded sound is what costs memory.
      if (std::string problem = DecodedLengthProblem(fmt, size); !problem.empty()) throw SoundFileError(problem);
      have_data = true;
      break;
    }
    pos += 8 + size + (size & 1u);
  }
  if (fmt == nullptr) throw SoundFileError("no format chunk");
  if (!have_data) throw SoundFileError("no data chunk");
}

}  // namespace

std::string LengthProblem(std::uint64_t samples, int channels, std::uint32_t rate) {
  if (samples <= kMaxSoundSamples || channels <= 0 || rate == 0) return "";
  const std::string layout = channels == 1 ? " mono" : " stereo";
  const std::uint64_t per_second = static_cast<std::uint64_t>(channels) * rate;
  return "sound too long: " + std::to_string((samples + per_second - 1) / per_second) + " seconds, longer than the " +
         std::to_string(kMaxSoundSamples / static_cast<std::uint64_t>(channels) / rate) +
         " seconds a sound may last at " + std::to_string(rate) + " Hz" + layout;
}

std::string DecodedLengthProblem(const std::uint8_t* fmt, std::uint64_t data_bytes) {
  constexpr std::uint16_t kMsAdpcm = 0x0002;
  constexpr std::uint16_t kImaAdpcm = 0x0011;
  const std::uint16_t tag = ReadLe16(fmt);
  const std::uint16_t channels = ReadLe16(fmt + 2);
  const std::uint32_t rate = ReadLe32(fmt + 4);
  const std::uint16_t block_align = ReadLe16(fmt + 12);
  if (channels == 0 || rate == 0 || block_align == 0) return "";  // refused for its format instead
  // ADPCM holds 4 bits a sample, and fewer samples in each block's header
  // bytes; every other encoding a whole frame per block.
  const std::uint64_t samples =
      tag == kMsAdpcm || tag == kImaAdpcm ? data_bytes * 2 : data_bytes / block_align * channels;
  return LengthProblem(samples, channels, rate);
}

namespace {

struct SdlWavBuffer {
  Uint8* data = nullptr;
  ~SdlWavBuffer() { SDL_FreeWAV(data); }
};

// Only float files can hold these; one such sample would turn everything
// mixed after it into noise or silence for the rest of the run.
void CheckSampleValues(const SoundData& sound) {
  for (const float x : sound.samples) {
    if (!std::isfinite(x)) throw SoundFileError("sample data holds values that are not numbers");
    if (std::fabs(x) > kMaxSampleMagnitude) throw SoundFileError("sample values beyond 60 dB over full scale");
  }
}

// DecodeWav without the copy at twice the rate.
std::shared_ptr<SoundData> DecodeWavSamples(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxSoundFileBytes) throw SoundFileError("file too large");
  CheckChunks(bytes);
  ConfigureSdlWaveReader();

  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) throw SoundFileError(SDL_GetError());
  SDL_AudioSpec wav_format{};
  SdlWavBuffer wav;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(rw, 1, &wav_format, &wav.data, &length) == nullptr) {
    throw SoundFileError(std::string("malformed WAV data: ") + SDL_GetError());
  }
  if (wav_format.channels < 1 || wav_format.channels > 2)
    throw SoundFileError("only mono and stereo sounds are supported");
  if (wav_format.freq < 1000 || wav_format.freq > 384000) throw SoundFileError("sample rate out of range");

  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, wav_format.format, wav_format.channels, wav_format.freq, AUDIO_F32SYS,
                        wav_format.channels, wav_format.freq) < 0) {
    throw SoundFileError(std::string("unsupported sample format: ") + SDL_GetError());
  }
  const std::size_t frame_bytes =
      static_cast<std::size_t>(SDL_AUDIO_BITSIZE(wav_format.format) / 8) * wav_format.channels;
  const std::size_t whole = length - length % frame_bytes;
  // The device cannot make a sound of no frames at all.
  if (whole == 0) throw SoundFileError("no sound data: the data chunk holds not one whole frame");
  const std::size_t growth = static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1);
  // SDL converts in int-sized buffers (a decoded ADPCM file is four times its size).
  if (whole > static_cast<std::size_t>(std::numeric_limits<int>::max() - 16) / growth)
    throw SoundFileError("sound too long");

  auto sound = std::make_shared<SoundData>();
  sound->channels = wav_format.channels;
  sound->rate = wav_format.freq;
  // Converted in place, in the sound's own buffer: one allocation per load,
  // with the room SDL asks for (the file's bytes times the growth) and a little more.
  sound->samples.resize((whole * growth + 16 + sizeof(float) - 1) / sizeof(float));
  auto* buffer = reinterpret_cast<Uint8*>(sound->samples.data());
  std::memcpy(buffer, wav.data, whole);
  SDL_FreeWAV(wav.data);  // not needed from here on: the doubled copy is made without it
  wav.data = nullptr;
  cvt.buf = buffer;
  cvt.len = static_cast<int>(whole);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    throw SoundFileError(std::string("cannot convert samples: ") + SDL_GetError());
  }
  const std::size_t out_bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : whole;
  sound->samples.resize(out_bytes / sizeof(float));
  CheckSampleValues(*sound);
  sound->frames = static_cast<std::int64_t>(sound->samples.size() / static_cast<std::size_t>(wav_format.channels));
  return sound;
}

// The pages and headers of an Ogg Vorbis file, and its length against the
// same limit as a WAV file's, before the decoder sees it.
std::string OggHeaderProblem(std::span<const std::uint8_t> bytes, ogg_vorbis::StreamFacts& facts) {
  if (bytes.size() > kMaxSoundFileBytes) return "file too large";
  if (std::string why = ogg_vorbis::HeaderProblem(bytes, facts); !why.empty()) return why;
  return LengthProblem(facts.frames * static_cast<std::uint64_t>(facts.channels), facts.channels, facts.rate);
}

// The Ogg Vorbis file's sound, checked as a WAV file's, without the copy at twice the rate.
std::shared_ptr<SoundData> DecodeOggSamples(std::span<const std::uint8_t> bytes) {
  ogg_vorbis::StreamFacts facts;
  if (std::string why = OggHeaderProblem(bytes, facts); !why.empty()) throw SoundFileError(why);
  auto sound = std::make_shared<SoundData>();
  if (std::string why = ogg_vorbis::Decode(bytes, facts, sound->samples); !why.empty()) throw SoundFileError(why);
  sound->channels = facts.channels;
  sound->rate = static_cast<int>(facts.rate);
  CheckSampleValues(*sound);
  sound->frames = static_cast<std::int64_t>(facts.frames);
  return sound;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::shared_ptr<SoundData> DecodeSoundSamples(std::span<const std::uint8_t> bytes, std::string_view path) {
  return IsOggVorbisFile(bytes, path) ? DecodeOggSamples(bytes) : DecodeWavSamples(bytes);
}

}  // namespace

std::string FindSoundFile(const std::string& path) {
  if (!EndsWith(path, ".wav")) return path;
  if (platform::Exists(path)) return path;
  std::string compressed = path.substr(0, path.size() - 4) + ".ogg";
  if (platform::Exists(compressed)) return compressed;
  return path;
}

bool IsOggVorbisFile(std::span<const std::uint8_t> start, std::string_view path) {
  if (ogg_vorbis::LooksLikeOgg(start)) return true;
  if (start.size() >= 4 && std::memcmp(start.data(), "RIFF", 4) == 0) return false;
  return EndsWith(path, ".ogg");
}

std::string OggVorbisFileProblem(std::span<const std::uint8_t> bytes) {
  ogg_vorbis::StreamFacts facts;
  return OggHeaderProblem(bytes, facts);
}

std::shared_ptr<const SoundData> DecodeWav(std::span<const std::uint8_t> bytes) {
  std::shared_ptr<SoundData> sound = DecodeWavSamples(bytes);
  resampler::AddDoubled(*sound);  // here on the loading thread, not in the mixer
  return sound;
}

std::shared_ptr<const SoundData> DecodeSound(std::span<const std::uint8_t> bytes, std::string_view path) {
  std::shared_ptr<SoundData> sound = DecodeSoundSamples(bytes, path);
  resampler::AddDoubled(*sound);
  return sound;
}

namespace {

struct DecodedSounds {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const SoundData>> by_path;
};
DecodedSounds& Decoded() {
  static DecodedSounds decoded;
  return decoded;
}

std::shared_ptr<const SoundData> ReadAndDecode(const std::string& path) {
  // A folder opens like a file here and would then read as "too large".
  if (platform::IsFolder(path)) throw SoundFileError("a folder, not a sound file");
  // Read through the C library's files: the programs never need C++ streams,
  // and leaving them out keeps their locale machinery out of every build.
  std::FILE* file = platform::OpenForReading(path);
  if (file == nullptr) {
    if (errno == ENOENT) throw SoundFileError("file not found");
    throw SoundFileError(std::strerror(errno));
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  if (std::fseek(file, 0, SEEK_END) != 0) throw SoundFileError("cannot read the file");
  const long size = std::ftell(file);
  if (size < 0) throw SoundFileError("cannot read the file");
  if (static_cast<std::uint64_t>(size) > kMaxSoundFileBytes) throw SoundFileError("file too large");
  std::rewind(file);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw SoundFileError("cannot read the file");
  }
  std::shared_ptr<SoundData> sound = DecodeSoundSamples(bytes, path);
  // The file's bytes go before the doubled copy is made: a sound never costs
  // its file on top.
  std::vector<std::uint8_t>().swap(bytes);
  resampler::AddDoubled(*sound);
  return sound;
}

}  // namespace

std::shared_ptr<const SoundData> LoadSoundFile(const std::string& name_path) {
  const std::string path = FindSoundFile(name_path);
  {
    DecodedSounds& decoded = Decoded();
    const std::lock_guard lock(decoded.mutex);
    if (const auto kept = decoded.by_path.find(path); kept != decoded.by_path.end()) return kept->second;
  }
  return ReadAndDecode(path);
}

void DecodeAhead(const std::string& name_path) {
  const std::string path = FindSoundFile(name_path);
  std::shared_ptr<const SoundData> sound;
  try {
    sound = ReadAndDecode(path);
  } catch (const SoundFileError&) {
    return;
  }
  KeepDecoded(path, std::move(sound));
}

void KeepDecoded(const std::string& name_path, std::shared_ptr<const SoundData> sound) {
  // Kept under the file the name stands for, as LoadSoundFile looks it up.
  const std::string path = FindSoundFile(name_path);
  DecodedSounds& decoded = Decoded();
  const std::lock_guard lock(decoded.mutex);
  decoded.by_path[path] = std::move(sound);
}

}  // namespace ringcall
