// The music recipes: the title theme, which loops, and the closing song.
// A tiny sequencer places notes of a few synthesized instruments on a beat grid.
#include <cmath>
#include <map>

#include "tools/soundpack/synth_parts.h"

namespace ringcall::soundpack {

namespace {

double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// ------------------------------------------------------------ instruments

Samples Kick(Synth& s) {
  Samples out = Thump(s, 260, 160, 45, 45, 110);
  MixInto(out, BandNoise(s, 15, 1500, 6000, [](double t) { return AttackDecay(t, 0.0005, 0.003); }), 0, 0.4);
  return out;
}

Samples Snare(Synth& s) {
  Samples out = BandNoise(s, 200, 900, 7500, [](double t) { return AttackDecay(t, 0.001, 0.07); });
  MixInto(out, Thump(s, 120, 220, 180, 20, 40), 0, 0.6);
  return out;
}

Samples Hat(Synth& s, double decay) {
  return BandNoise(s, decay * 5000, 6500, 10500, [decay](double t) { return AttackDecay(t, 0.0005, decay); });
}

Samples Cymbal(Synth& s, double len) {
  return BandNoise(s, len * 1000, 3500, 10500, [len](double t) { return AttackDecay(t, 0.002, len / 4); });
}

// A sawtooth voice through a low-pass whose cut-off follows an envelope:
// `bright` the peak cut-off, `attack`/`release` in seconds, `detune` in cents
// between the oscillators.
Samples SawVoice(Synth& s, double hz, double seconds, double bright, double attack, double release, int oscillators,
                 double detune, double vibrato = 0) {
  const double total = seconds + release;
  Samples out(s.Len(total * 1000));
  std::vector<Saw> saws(static_cast<std::size_t>(oscillators));
  for (Saw& w : saws) w.SetPhase(s.rng().Uniform());
  Biquad lp;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    const double amp = t < attack ? t / attack : (t < seconds ? 1.0 : std::max(0.0, 1.0 - (t - seconds) / release));
    if (i % 32 == 0) lp.LowPass(s.rate(), 200 + bright * (0.35 + 0.65 * amp) * (t < 0.08 ? 1.0 : 0.75), 0.9);
    const double vib = 1.0 + vibrato * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t / 0.3);
    double sum = 0;
    for (std::size_t k = 0; k < saws.size(); ++k) {
      const double cents = oscillators > 1 ? detune * (static_cast<double>(k) / (oscillators - 1) - 0.5) : 0;
      sum += saws[k].Next(hz * vib * std::pow(2.0, cents / 1200.0), s.rate());
    }
    out[i] = static_cast<float>(lp.Process(static_cast<float>(sum / oscillators)) * amp);
  }
  return out;
}

// ------------------------------------------------------------ arrangement

struct Note {
  double beat;   // start, in beats from the start of the piece
  double beats;  // length
  int midi;
};

// A melody written as (midi, beats) pairs, 0 for a rest, from `start`.
std::vector<Note> Line(double start, std::initializer_list<std::pair<int, double>> notes) {
  std::vector<Note> out;
  double at = start;
  for (const auto& [midi, beats] : notes) {
    if (midi > 0) out.push_back({at, beats, midi});
    at += beats;
  }
  return out;
}

class Arranger {
 public:
  Arranger(Synth& s, double bpm, double beats, bool circular)
      : s_(s), beat_s_(60.0 / bpm), circular_(circular), out_(s.Len(beats * beat_s_ * 1000)) {}

  std::size_t At(double beat) const { return s_.Len(beat * beat_s_ * 1000); }
  double Seconds(double beats) const { return beats * beat_s_; }

  void Put(const Samples& x, double beat, double gain) {
    if (circular_) {
      MixCircular(out_, x, At(beat), gain);
    } else {
      MixInto(out_, x, At(beat), gain);
    }
  }

  Samples& out() { return out_; }

 private:
  Synth& s_;
  double beat_s_;
  bool circular_;
  Samples out_;
};

// Reverb for a loop: the loop played twice through the room, keeping the
// second pass, so the tail of its end is already heard under its start.
void LoopRoom(Samples& x, int rate, const RoomSpec& room) {
  const std::size_t period = x.size();
  Samples twice(x);
  twice.insert(twice.end(), x.begin(), x.end());
  AddRoom(twice, rate, room);
  for (std::size_t i = 0; i < period; ++i) x[i] = twice[period + i];
  // What rings past the second pass folds back onto the start as well.
  for (std::size_t i = 2 * period; i < twice.size(); ++i) x[i % period] += twice[i];
}

// The title theme: a driving fight-night figure in D minor, eight bars that
// loop without a seam (it also plays under the options menu).
Samples TitleTheme(Synth& s) {
  const double bpm = s.N("bpm", 126);
  Arranger a(s, bpm, 32, true);
  const Samples kick = Kick(s), snare = Snare(s), hat = Hat(s, 0.025), open_hat = Hat(s, 0.09);
  for (int bar = 0; bar < 8; ++bar) {
    const double b = bar * 4.0;
    a.Put(kick, b, 0.9);
    a.Put(kick, b + 2, 0.9);
    if (bar % 2 == 1) a.Put(kick, b + 2.5, 0.6);
    a.Put(snare, b + 1, 0.55);
    a.Put(snare, b + 3, 0.55);
    if (bar == 7) {
      a.Put(snare, b + 3.5, 0.35);
      a.Put(snare, b + 3.75, 0.45);
    }
    for (int e = 0; e < 8; ++e) a.Put(e == 7 ? open_hat : hat, b + e * 0.5, e % 2 ? 0.18 : 0.25);
  }
  // D minor: Dm Dm Bb C | Dm Dm Bb A.
  const int roots[8] = {38, 38, 34, 36, 38, 38, 34, 33};
  const int chords[8][3] = {{62, 65, 69}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67},
                            {62, 65, 69}, {62, 65, 69}, {58, 62, 65}, {57, 61, 64}};
  for (int bar = 0; bar < 8; ++bar) {
    const double b = bar * 4.0;
    for (int e = 0; e < 8; ++e) {
      const int midi = roots[bar] + (e == 3 || e == 7 ? 12 : 0);
      a.Put(SawVoice(s, Hz(midi), a.Seconds(0.42), 900, 0.005, 0.05, 1, 0), b + e * 0.5, 0.55);
    }
    for (const auto& [beat, beats] : {std::pair{0.0, 1.3}, std::pair{1.5, 0.4}, std::pair{3.0, 0.4}}) {
      for (int note : chords[bar]) {
        a.Put(SawVoice(s, Hz(note), a.Seconds(beats), 2600, 0.012, 0.12, 3, 14), b + beat, 0.16);
      }
    }
  }
  std::vector<Note> lead = Line(0, {{74, 1}, {69, 0.5}, {74, 0.5}, {77, 1}, {76, 1},  // bar 1
                                    {74, 2}, {72, 1},   {69, 1},                      // bar 2
                                    {70, 1}, {74, 1},   {77, 1},   {79, 1},           // bar 3
                                    {76, 3}, {0, 1},                                  // bar 4
                                    {74, 1}, {69, 0.5}, {74, 0.5}, {77, 1}, {81, 1},  // bar 5
                                    {81, 2}, {79, 1},   {77, 1},                      // bar 6
                                    {77, 1}, {76, 1},   {74, 1},   {72, 1},           // bar 7
                                    {73, 2}, {76, 2}});                               // bar 8
  for (const Note& n : lead) {
    a.Put(SawVoice(s, Hz(n.midi), a.Seconds(n.beats) * 0.92, 3200, 0.02, 0.08, 2, 8, 0.006), n.beat, 0.3);
  }
  Samples out = std::move(a.out());
  LoopRoom(out, s.rate(), {0.7, 0.5, 0.10, 15});
  s.MarkLoop();
  return out;
}

// The closing song: a slower, triumphant tune in D major that builds and
// ends on a long chord.
Samples EndSong(Synth& s) {
  const double bpm = s.N("bpm", 92);
  constexpr int kBars = 17;
  Arranger a(s, bpm, kBars * 4 + 6, false);
  // Chords per bar (root for the bass, three notes for the pad).
  struct Bar {
    int root;
    int notes[3];
  };
  const Bar D{38, {62, 66, 69}}, G{43, {62, 67, 71}}, A{45, {61, 64, 69}}, Bm{47, {62, 66, 71}}, Em{40, {64, 67, 71}};
  const Bar bars[kBars] = {D, G, A, D, Bm, G, Em, A, D, G, A, Bm, G, A, D, D, D};
  const Samples kick = Kick(s), snare = Snare(s), hat = Hat(s, 0.03);
  for (int bar = 0; bar < kBars; ++bar) {
    const double b = bar * 4.0;
    const bool last = bar == kBars - 1;
    const double pad_beats = last ? 8 : 4;
    for (int note : bars[bar].notes) {
      a.Put(SawVoice(s, Hz(note), a.Seconds(pad_beats), 1500, 0.25, last ? 2.5 : 0.4, 3, 12), b, last ? 0.14 : 0.1);
    }
    if (last) {
      a.Put(SawVoice(s, Hz(bars[bar].root), a.Seconds(8), 500, 0.02, 2.5, 1, 0), b, 0.5);
      a.Put(kick, b, 1.0);
      a.Put(Cymbal(s, 3.5), b, 0.35);
      continue;
    }
    for (int q = 0; q < 4; ++q) {
      a.Put(SawVoice(s, Hz(bars[bar].root + (q == 2 ? 7 : 0)), a.Seconds(0.9), 700, 0.01, 0.1, 1, 0), b + q, 0.5);
    }
    if (bar >= 4) {
      a.Put(kick, b, 0.8);
      a.Put(kick, b + 2, 0.8);
      a.Put(snare, b + 1, 0.4);
      a.Put(snare, b + 3, 0.4);
      for (int e = 0; e < 8; ++e) a.Put(hat, b + e * 0.5, 0.12);
    }
    if (bar == 3 || bar == 7 || bar == 11) a.Put(Cymbal(s, 1.5), b + 4, 0.25);
  }
  std::vector<Note> lead = Line(0, {{66, 1}, {69, 1}, {74, 2},               // D
                                    {71, 1}, {74, 1}, {79, 1.5}, {78, 0.5},  // G
                                    {76, 1}, {73, 1}, {69, 2},               // A
                                    {74, 3}, {0, 1},                         // D
                                    {71, 1}, {74, 1}, {78, 2},               // Bm
                                    {79, 1}, {78, 1}, {76, 1},   {74, 1},    // G
                                    {71, 1}, {76, 1}, {79, 2},               // Em
                                    {78, 1}, {76, 1}, {73, 2},               // A
                                    {74, 1}, {78, 1}, {81, 2},               // D
                                    {83, 1}, {81, 1}, {79, 1},   {78, 1},    // G
                                    {76, 1}, {78, 1}, {79, 1},   {81, 1},    // A
                                    {83, 2}, {78, 2},                        // Bm
                                    {79, 1}, {81, 1}, {83, 2},               // G
                                    {85, 1}, {83, 1}, {81, 2},               // A
                                    {86, 4},                                 // D
                                    {81, 2}, {85, 2},                        // D
                                    {86, 8}});                               // the final chord
  for (const Note& n : lead) {
    const bool final_note = n.beat >= (kBars - 1) * 4.0;
    a.Put(SawVoice(s, Hz(n.midi), a.Seconds(n.beats) * 0.95, 2600, 0.03, final_note ? 2.0 : 0.12, 3, 9, 0.008), n.beat,
          0.26);
  }
  Samples out = std::move(a.out());
  AddRoom(out, s.rate(), {0.8, 0.45, 0.14, 20});
  FadeOut(out, s.rate(), 1500);
  return out;
}

}  // namespace

Recipe FindMusicRecipe(const std::string& name) {
  static const std::map<std::string, Recipe> kRecipes{{"title", TitleTheme}, {"endsong", EndSong}};
  auto it = kRecipes.find(name);
  if (it == kRecipes.end()) throw ManifestError("unknown music recipe " + name);
  return it->second;
}

}  // namespace ringcall::soundpack
