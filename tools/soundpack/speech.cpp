#include "tools/soundpack/speech.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/audio/sound_loader.h"

extern char** environ;

namespace ringcall::soundpack {

void RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(err) +
                             " (tools/setup-debian.sh installs the synthesizers)");
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waiting for " + args[0] + ": " + std::strerror(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed (status " + std::to_string(status) + ")");
  }
}

namespace {

std::string Fixed(double v) {
  std::ostringstream s;
  s.precision(4);
  s << std::fixed << v;
  return s.str();
}

// One run of the synthesizer: raw speech as it comes, mono.
Clip RunSynthesizer(const Voice& voice, const Options& options, const std::string& words, double stretch,
                    const std::string& work) {
  const std::string out = work + ".synth.wav";
  std::string text;
  std::vector<std::string> args;
  if (voice.engine == "flite") {
    // clang-format off
    args = {"flite", "-voice", voice.engine_voice, "--setf", "duration_stretch=" + Fixed(stretch), "-t", words,
            "-o", out};
    // clang-format on
  } else if (voice.engine == "festival") {
    // text2wave reads the words from a file. Duration_Stretch paces the
    // diphone voices, the engine's speed rate the HTS voices.
    if (voice.engine_voice.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      throw std::runtime_error("festival voice names are letters, digits and _: " + voice.engine_voice);
    }
    text = work + ".synth.txt";
    std::ofstream(text) << words << '\n';
    args = {"text2wave", "-eval", "(voice_" + voice.engine_voice + ")", "-eval",
            "(Parameter.set 'Duration_Stretch " + Fixed(stretch) + ")"};
    if (voice.engine_voice.ends_with("_hts")) {
      args.insert(args.end(), {"-eval", "(set! hts_engine_params (append hts_engine_params (list (list \"-r\" " +
                                            Fixed(1.0 / stretch) + "))))"});
    }
    args.insert(args.end(), {"-o", out, text});
  } else {
    const double wpm = options.Number("wpm", 170) / stretch;
    // clang-format off
    args = {"espeak-ng", "-v", voice.engine_voice, "-s", std::to_string(static_cast<int>(std::lround(wpm))),
            "-p", std::to_string(static_cast<int>(options.Number("espitch", 50))), "-w", out, words};
    // clang-format on
  }
  RunProgram(args);
  if (!text.empty()) std::remove(text.c_str());
  // festival reports a mistake in its voice set-up and still exits with 0.
  if (std::ifstream probe(out); !probe) throw std::runtime_error(args[0] + " wrote no speech for: " + words);
  auto sound = LoadSoundFile(out);
  std::remove(out.c_str());
  Clip clip;
  clip.rate = sound->rate;
  clip.samples.resize(static_cast<std::size_t>(sound->frames));
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    double sum = 0;
    for (int c = 0; c < sound->channels; ++c) sum += sound->samples[i * sound->channels + c];
    clip.samples[i] = static_cast<float>(sum / sound->channels);
  }
  return clip;
}

RoomSpec RoomNamed(const std::string& name, int line) {
  if (name == "arena") return {0.6, 0.45, 0.10, 22};
  if (name == "hall") return {0.5, 0.5, 0.12, 15};
  if (name == "gym") return {0.3, 0.6, 0.08, 8};
  if (name == "cave") return {0.8, 0.3, 0.20, 35};
  throw ManifestError("manifest line " + std::to_string(line) + ": unknown room " + name);
}

// Words that last this long or longer get the whole of their room; shorter
// ones a share of it in proportion, down to kLeastRoom.
constexpr double kFullRoomMs = 2000;
constexpr double kLeastRoom = 0.35;

// A peaking lift of `db` at `hz` over the whole clip (none at 0 dB).
void Lift(Clip& clip, double hz, double q, double db) {
  if (db == 0) return;
  Biquad eq;
  eq.Peak(clip.rate, hz, q, db);
  for (float& v : clip.samples) v = eq.Process(v);
}

// The voice's character, applied to the raw synthesizer output. Returns the
// length of the words themselves, before the room's tail.
double Shape(Clip& clip, const Options& options, double pitch, int line) {
  if (pitch != 1.0) {
    // The words were spoken `pitch` times slower; playing them `pitch` times
    // faster restores their length and raises the voice by that factor.
    clip.samples = Resample(clip.samples, clip.rate, clip.rate / pitch);
  }
  Biquad hp;
  hp.HighPass(clip.rate, options.Number("lowcut", 80));
  for (float& v : clip.samples) v = hp.Process(v);
  if (const double drive = options.Number("drive", 0); drive > 0) {
    // Gentle saturation: a rougher, gruffer voice.
    const double k = 1.0 + drive * 8.0;
    float peak = 1e-6f;
    for (float v : clip.samples) peak = std::max(peak, std::abs(v));
    for (float& v : clip.samples) v = static_cast<float>(std::tanh(k * v / peak) / std::tanh(k) * peak);
  }
  // Lifts where the crowd's murmur covers speech first: the second formants,
  // which tell one vowel and its consonants from the next (mid), and the
  // consonants themselves (presence).
  Lift(clip, 1200, 1.0, options.Number("mid", 0));
  Lift(clip, 2500, 0.8, options.Number("presence", 0));
  const std::string room = options.Text("room", "none");
  TrimSilence(clip.samples, clip.rate, -50, 15);
  const double words_ms = 1000.0 * static_cast<double>(clip.samples.size()) / clip.rate;
  if (room != "none") {
    RoomSpec room_shape = RoomNamed(room, line);
    // A short call (a count, a name, a key) is all consonants and one vowel:
    // a full tail would smear the next word, so it gets less of the room.
    const double shortness = std::clamp(words_ms / kFullRoomMs, kLeastRoom, 1.0);
    room_shape.wet = options.Number("wet", room_shape.wet) * shortness;
    AddRoom(clip.samples, clip.rate, room_shape);
    // The room's tail is kept only while it is clearly heard: the games chain
    // announcements one after another, each waiting for the last to end.
    TrimSilence(clip.samples, clip.rate, -38, 20);
  }
  return words_ms;
}

// Room left at the end of a held clip for the start of its tail.
constexpr double kTailMs = 100;
// Speaking faster than this share of the synthesizer's natural pace costs
// clarity: words that need more must be shortened in the manifest instead.
constexpr double kFastest = 0.85;

}  // namespace

Clip SynthesizeSpeech(const Entry& entry, const Voice& voice, const Options& options, const std::string& work) {
  const double pitch = options.Number("pitch", 1.0);
  double stretch = options.Number("stretch", 1.0);
  const double max_ms = options.Number("max", 0);
  const double level = options.Number("level", -20);
  Clip clip;
  const double fastest = std::min(stretch, 1.0) * kFastest;
  for (;;) {
    clip = RunSynthesizer(voice, options, entry.words, stretch * pitch, work);
    const double words_ms = Shape(clip, options, pitch, entry.line_number);
    if (max_ms <= 0 || words_ms <= max_ms - kTailMs) break;
    // Too long for the time the game gives it: a little faster, within reason.
    const double faster = stretch * (max_ms - kTailMs) / words_ms * 0.98;
    if (faster < fastest) {
      throw ManifestError("manifest line " + std::to_string(entry.line_number) + ": the words of " + entry.file +
                          " take " + std::to_string(static_cast<int>(words_ms)) + " ms even spoken faster; max=" +
                          std::to_string(static_cast<int>(max_ms)) + " needs fewer words");
    }
    stretch = faster;
  }
  // One rate for the whole pack: flite speaks at 16000 Hz, and the player's
  // mixer, which interpolates linearly, leaves fainter images of speech
  // resampled well here than of speech at a low rate.
  if (const int rate = static_cast<int>(options.Number("rate", 22050)); rate != clip.rate) {
    clip.samples = Resample(clip.samples, clip.rate, rate);
    clip.rate = rate;
  }
  Normalize(clip.samples, clip.rate, level, -1.5);
  if (max_ms > 0) CutTo(clip.samples, clip.rate, max_ms);
  return clip;
}

}  // namespace ringcall::soundpack
