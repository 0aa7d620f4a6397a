// The effect recipes: footsteps, punches, swings, hits, the bell, the crowd,
// laughs, the trainer's scene and its sparring machine.
#include <algorithm>
#include <cmath>
#include <map>

#include "tools/soundpack/synth_parts.h"

namespace ringcall::soundpack {

namespace {

// ------------------------------------------------------------ footsteps

// A foot landing: heel, then toe with a scuff. `weight` 0 (light) .. 1
// (heavy); `surface` canvas (the ring) or wood (the gym floor); `room` adds
// the space around it, whose tail sets the walking pace when a step repeats.
Samples Footstep(Synth& s) {
  const double weight = s.N("weight", 0.5);
  const std::string surface = s.S("surface", "canvas");
  const double toe_ms = s.N("toe", 70 + 50 * weight);
  const double len = s.N("len", 0);
  Samples out;
  // Heel: a low thump and a short muffled impact.
  Samples heel = Thump(s, 160, 95 - 35 * weight, 55 - 15 * weight, 30, 25 + 35 * weight);
  MixInto(out, heel, 0, 0.9 + 0.3 * weight);
  MixInto(out, BandNoise(s, 80, 60, 900 + 600 * (1 - weight), [](double t) { return AttackDecay(t, 0.001, 0.012); }), 0,
          0.8);
  // Toe and scuff.
  const std::size_t toe = s.Len(toe_ms);
  MixInto(out, Thump(s, 100, 120 - 30 * weight, 70, 20, 18), toe, 0.45);
  MixInto(out, BandNoise(s, 90, 1800, 6000, [](double t) { return AttackDecay(t, 0.008, 0.025); }), toe,
          surface == "wood" ? 0.15 : 0.3);
  if (surface == "wood") {
    // The boards ring briefly under the heel.
    Samples boards = BandNoise(s, 200, 100, 1200, [](double t) { return AttackDecay(t, 0.001, 0.02); });
    Biquad r1, r2;
    r1.BandPass(s.rate(), 190, 12);
    r2.BandPass(s.rate(), 430, 10);
    for (float& v : boards) v = r1.Process(v) * 4.0f + r2.Process(v) * 2.5f;
    MixInto(out, boards, 0, 0.5 + 0.4 * weight);
  }
  const std::string room = s.S("room", "none");
  if (room != "none") {
    RoomSpec room_shape{room == "hall" ? 0.8 : 0.45, 0.5, s.N("wet", 0.25), 12};
    AddRoom(out, s.rate(), room_shape);
  }
  if (len > 0) CutTo(out, s.rate(), len);
  return out;
}

// ------------------------------------------------------------ punches

// A jab: a sharp exhaled "tss" and a short, bright swish.
Samples Jab(Synth& s) {
  Samples out;
  MixInto(out,
          SweptNoise(
              s, 110, [](double) { return 5200.0; }, 1.6, [](double t) { return AttackDecay(t, 0.006, 0.035); }),
          0, 0.9);
  MixInto(
      out,
      SweptNoise(s, 170, Points({{0, 1400}, {0.09, 3400}, {0.17, 2200}}), 2.2, [](double t) { return Hump(t, 0.17); }),
      s.Len(25), 1.1);
  // The glove snapping out to full reach.
  MixInto(out, BandNoise(s, 40, 2500, 8000, [](double t) { return AttackDecay(t, 0.001, 0.006); }), s.Len(120), 0.5);
  return out;
}

// A hook: a voiced grunt and a long, round whoosh with a whistle in it,
// lower and fuller than the jab.
Samples Hook(Synth& s) {
  Samples out;
  MixInto(out,
          Voice(
              s, 150, Points({{0, 125}, {0.15, 95}}), Vowel('h'), [](double t) { return AttackDecay(t, 0.015, 0.05); },
              0.55),
          0, 0.7);
  const Curve sweep = Points({{0, 450}, {0.16, 1500}, {0.34, 700}});
  MixInto(out, SweptNoise(s, 340, sweep, 2.8, [](double t) { return std::pow(Hump(t, 0.34), 1.3); }), s.Len(40), 1.3);
  // Air over the glove: a faint tone following the sweep.
  Samples whistle(s.Len(340));
  double phase = 0;
  for (std::size_t i = 0; i < whistle.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    phase += sweep(t) * 0.6 / s.rate();
    whistle[i] = static_cast<float>(std::sin(2 * kPi * phase) * Hump(t, 0.34) * 0.12);
  }
  MixInto(out, whistle, s.Len(40));
  return out;
}

// The opponent's arm passing: a whoosh of length `len` that rises and falls
// in pitch as it goes by.
Samples Swing(Synth& s) {
  const double len = s.N("len", 500) / 1000.0;
  const Curve centre = Points({{0, 380}, {len * 0.55, 1900}, {len, 550}});
  return SweptNoise(s, len * 1000, centre, 1.4, [len](double t) { return std::pow(Hump(t, len), 1.5); });
}

// A punch that misses the head: a close, fast whoosh with a falling whistle.
Samples Miss(Synth& s) {
  Samples out = SweptNoise(s, 300, Points({{0, 2600}, {0.12, 3200}, {0.3, 900}}), 3.0,
                           [](double t) { return std::pow(Hump(t, 0.3), 2.0) * (t < 0.15 ? 1.0 : 0.8); });
  Samples whistle(s.Len(300));
  double phase = 0;
  for (std::size_t i = 0; i < whistle.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    const double f = 1900 * std::pow(700.0 / 1900.0, t / 0.3);  // Doppler drop
    phase += f / s.rate();
    whistle[i] = static_cast<float>(std::sin(2 * kPi * phase) * std::pow(Hump(t, 0.3), 2) * 0.25);
  }
  MixInto(out, whistle, 0);
  return out;
}

// Glove on glove: a padded thump and a leather slap, then a lighter pat.
Samples Block(Synth& s) {
  Samples out = Thump(s, 200, 170, 85, 40, 45);
  MixInto(out, BandNoise(s, 60, 700, 2600, [](double t) { return AttackDecay(t, 0.001, 0.012); }), 0, 0.9);
  MixInto(out, Thump(s, 120, 140, 90, 30, 25), s.Len(38), 0.35);
  MixInto(out, BandNoise(s, 40, 900, 2200, [](double t) { return AttackDecay(t, 0.001, 0.008); }), s.Len(38), 0.3);
  return out;
}

// A punch landing. `target` body, head or uppercut; `weight` 0 (light) .. 1
// (heavy); `grunt` the hit boxer's voice in Hz (0: none), which tells by ear
// whether the player (higher) or the opponent (lower) took the punch.
Samples Impact(Synth& s) {
  const std::string target = s.S("target", "body");
  const double w = s.N("weight", 0.5);
  const double grunt = s.N("grunt", 0);
  Samples out;
  std::size_t at = 0;
  if (target == "uppercut") {
    // The fist rising from below before it lands.
    MixInto(out,
            SweptNoise(s, 140, Points({{0, 400}, {0.14, 2600}}), 1.8,
                       [](double t) { return std::pow(t / 0.14, 2.0) * (t < 0.14 ? 1 : 0); }),
            0, 0.8);
    at = s.Len(130);
  }
  if (target == "body") {
    MixInto(out, Thump(s, 260, 95 - 25 * w, 45, 60, 70 + 60 * w), at, 1.2);
    MixInto(out, BandNoise(s, 120, 80, 900, [](double t) { return AttackDecay(t, 0.001, 0.03); }), at, 1.0);
    MixInto(out, BandNoise(s, 40, 1500, 4000, [](double t) { return AttackDecay(t, 0.001, 0.006); }), at, 0.35);
  } else {
    // Head and uppercut: a crack with a short ring, over a firmer thump.
    MixInto(out, BandNoise(s, 70, 1800, 9000, [w](double t) { return AttackDecay(t, 0.0005, 0.010 + 0.008 * w); }), at,
            1.1);
    Samples ring = BandNoise(s, 120, 1000, 6000, [](double t) { return AttackDecay(t, 0.001, 0.02); });
    Biquad r;
    r.BandPass(s.rate(), target == "head" ? 2900 : 2300, 9);
    for (float& v : ring) v = r.Process(v) * 3.0f;
    MixInto(out, ring, at, 0.5);
    MixInto(out, Thump(s, 200, 170 - 40 * w, 70, 40, 45 + 40 * w), at, 0.9 + 0.3 * w);
    MixInto(out, BandNoise(s, 80, 200, 1500, [](double t) { return AttackDecay(t, 0.001, 0.02); }), at, 0.6);
  }
  if (grunt > 0) {
    const double len = 150 + 70 * w;
    const char vowel = target == "body" ? 'o' : 'h';
    MixInto(
        out,
        Voice(
            s, len, Points({{0, grunt * 1.15}, {len / 1000.0, grunt * 0.8}}), Vowel(vowel, grunt > 140 ? 1.08 : 0.95),
            [len](double t) { return AttackDecay(t, 0.012, len / 3000.0); }, 0.3),
        at + s.Len(30), 1.0);
  }
  return out;
}

// ------------------------------------------------------------ ring sounds

// A boxing bell: a struck bronze dome with inharmonic partials and a
// slight beat between the two lowest.
Samples Bell(Synth& s) {
  const double f0 = s.N("hz", 760);
  const double len = s.N("len", 1300);
  struct Partial {
    double ratio, gain, tau;
  };
  static constexpr Partial kPartials[] = {{1.000, 1.00, 0.55}, {1.006, 0.55, 0.50}, {2.000, 0.18, 0.30},
                                          {2.760, 0.45, 0.28}, {5.400, 0.25, 0.14}, {8.930, 0.12, 0.07}};
  Samples out(s.Len(len));
  for (const Partial& p : kPartials) {
    const double phase0 = s.rng().Uniform();
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = static_cast<double>(i) / s.rate();
      out[i] +=
          static_cast<float>(std::sin(2 * kPi * (phase0 + f0 * p.ratio * t)) * p.gain * AttackDecay(t, 0.001, p.tau));
    }
  }
  MixInto(out, BandNoise(s, 20, 2000, 9000, [](double t) { return AttackDecay(t, 0.0005, 0.004); }), 0, 0.5);
  FadeOut(out, s.rate(), 60);
  return out;
}

// Many voices at once: syllables of random vowels at random pitches, the
// sound of a crowd. `excitement` 0 (murmur) .. 1 (yelling) raises pitch,
// loudness and length of the voices.
Samples Babble(Synth& s, double len_s, int voices, double excitement, const Curve& density) {
  static constexpr char kVowels[] = {'a', 'o', 'e', 'u', 'i', 'h'};
  Samples out(s.Len(len_s * 1000));
  for (int v = 0; v < voices; ++v) {
    const bool female = s.rng().Uniform() < 0.35;
    const double base = (female ? 200 : 115) * (1 + 0.4 * excitement) * s.rng().Range(0.85, 1.2);
    double t = s.rng().Range(0, 0.4);
    while (t < len_s) {
      const double syllable = s.rng().Range(0.12, 0.28) * (1 + 2.5 * excitement * s.rng().Uniform());
      const double gap = s.rng().Range(0.05, 0.45) * (1 - 0.7 * excitement);
      if (s.rng().Uniform() < density(t)) {
        const char vowel = kVowels[s.rng().Int(6)];
        const double rise = excitement > 0.5 ? s.rng().Range(1.0, 1.35) : s.rng().Range(0.9, 1.1);
        Samples syl = Voice(
            s, syllable * 1000, Points({{0, base}, {syllable * 0.4, base * rise}, {syllable, base * 0.9}}),
            Vowel(vowel, female ? 1.15 : 1.0), [syllable](double u) { return Hump(u, syllable); },
            0.25 + 0.2 * excitement);
        MixInto(out, syl, s.Len(t * 1000), s.rng().Range(0.3, 1.0));
      }
      t += syllable + gap;
    }
  }
  out.resize(s.Len(len_s * 1000));
  // Distance: the crowd is around and behind the ring, not at the microphone.
  Biquad lp;
  lp.LowPass(s.rate(), 2600 + 1800 * excitement);
  for (float& x : out) x = lp.Process(x);
  return out;
}

// Applause: many short hand claps.
Samples Claps(Synth& s, double len_s, double per_second, const Curve& env) {
  Samples out(s.Len(len_s * 1000));
  for (double t = 0; t < len_s;) {
    t += -std::log(1 - s.rng().Uniform() * 0.999) / per_second;
    if (t >= len_s || s.rng().Uniform() > env(t)) continue;
    const double centre = s.rng().Range(900, 2400);
    Samples clap = SweptNoise(
        s, 30, [centre](double) { return centre; }, 1.5, [](double u) { return AttackDecay(u, 0.0008, 0.006); });
    MixInto(out, clap, s.Len(t * 1000), s.rng().Range(0.2, 0.6));
  }
  out.resize(s.Len(len_s * 1000));
  return out;
}

// A two-finger whistle: a bright tone sliding up and down with vibrato.
Samples Whistle(Synth& s, double len_s) {
  Samples out(s.Len(len_s * 1000));
  const double f = s.rng().Range(2100, 3000);
  const bool falling = s.rng().Uniform() < 0.5;
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    const double glide = falling ? 1.15 - 0.3 * t / len_s : 0.9 + 0.25 * std::min(1.0, 3 * t / len_s);
    phase += f * glide * (1 + 0.012 * std::sin(2 * kPi * 6 * t)) / s.rate();
    out[i] = static_cast<float>((std::sin(2 * kPi * phase) + 0.3 * Noise(s)) * Hump(t, len_s) * 0.5);
  }
  return out;
}

Samples Roar(Synth& s, double len_s, const Curve& env) {
  Samples out = BandNoise(s, len_s * 1000, 180, 2200, env);
  Biquad body;
  body.Peak(s.rate(), 650, 0.7, 5);
  for (float& v : out) v = body.Process(v);
  return out;
}

// The crowd around the ring between the punches: a murmur that loops.
Samples Crowd(Synth& s) {
  const double period = s.N("len", 9000) / 1000.0;
  const double fade = 1.0;
  const double total = period + fade;
  Samples out = Babble(s, total, static_cast<int>(s.N("voices", 36)), 0.15, [](double) { return 0.8; });
  // A restless bed: noise whose level wanders slowly.
  Samples bed(s.Len(total * 1000));
  double wander = 0.7, target = 0.7;
  Biquad hp, lp;
  hp.HighPass(s.rate(), 150);
  lp.LowPass(s.rate(), 1800);
  for (std::size_t i = 0; i < bed.size(); ++i) {
    if (i % s.Len(400) == 0) target = s.rng().Range(0.5, 1.0);
    wander += (target - wander) * 0.00005;
    bed[i] = static_cast<float>(lp.Process(hp.Process(static_cast<float>(Noise(s)))) * wander * 0.35);
  }
  MixInto(out, bed, 0);
  MakeLoop(out, s.Len(period * 1000));
  s.MarkLoop();
  return out;
}

// A cheer: voices yelling, applause, whistles and a roar that swell and fade.
Samples Cheer(Synth& s) {
  const double len = s.N("len", 3500) / 1000.0;
  const double claps = s.N("claps", 50);
  const int whistles = static_cast<int>(s.N("whistles", 2));
  const double attack = s.N("attack", 0.25);
  const Curve shape = [len, attack](double t) {
    if (t < attack) return t / attack;
    const double fall = (t - attack) / (len - attack);
    return std::pow(1 - fall, 1.4);
  };
  Samples out = Babble(s, len, static_cast<int>(s.N("voices", 40)), s.N("excitement", 0.8),
                       [&](double t) { return std::min(1.0, shape(t) * 1.3); });
  Samples roar = Roar(s, len, shape);
  MixInto(out, roar, 0, 0.5);
  MixInto(out, Claps(s, len, claps, shape), 0, 0.8);
  for (int i = 0; i < whistles; ++i) {
    const double at = s.rng().Range(0.1, std::max(0.2, len * 0.5));
    MixInto(out, Whistle(s, s.rng().Range(0.5, 1.0)), s.Len(at * 1000), 0.35);
  }
  out.resize(s.Len(len * 1000));
  FadeOut(out, s.rate(), 200);
  return out;
}

// The crowd erupting at the end of a bout (`rise` 1), or roaring on in a loop
// (`rise` 0).
Samples EndCrowd(Synth& s) {
  const bool loop = s.N("loop", 0) != 0;
  const double len = s.N("len", 3000) / 1000.0;
  const double fade = loop ? 1.0 : 0.0;
  const double total = len + fade;
  const Curve shape =
      loop ? Curve([](double) { return 0.85; })
           : Curve([](double t) { return t < 0.35 ? 0.15 + 0.85 * t / 0.35 : 1.0 - 0.15 * (t - 0.35) / 3; });
  Samples out = Babble(s, total, 44, 0.9, [&](double t) { return shape(t); });
  MixInto(out, Roar(s, total, shape), 0, 0.7);
  MixInto(out, Claps(s, total, 45, shape), 0, 0.6);
  const int whistles = loop ? 3 : 2;
  for (int i = 0; i < whistles; ++i) {
    const double at = s.rng().Range(0.3, std::max(0.4, len - 1.0));
    MixInto(out, Whistle(s, s.rng().Range(0.5, 0.9)), s.Len(at * 1000), 0.3);
  }
  out.resize(s.Len(total * 1000));
  if (loop) {
    MakeLoop(out, s.Len(len * 1000));
    s.MarkLoop();
  }
  return out;
}

// A laugh: breathy "h" and a voiced vowel per syllable, getting weaker and
// lower. `hz` voice pitch, `count` syllables, `pace` syllables a second,
// `vowel` a/o/e/u/h, `drop` how far the pitch falls, `room` wet level.
Samples Laugh(Synth& s) {
  const double hz = s.N("hz", 120);
  const int count = static_cast<int>(s.N("count", 6));
  const double pace = s.N("pace", 5);
  const std::string vowel = s.S("vowel", "a");
  const double drop = s.N("drop", 0.25);
  const double scale = s.N("formants", hz > 170 ? 1.12 : 1.0);
  const double wet = s.N("room", 0);
  const double lead = s.N("lead", 0);  // a long first syllable, "mwaa..."
  Samples out;
  double t = 0;
  for (int k = 0; k < count; ++k) {
    const double progress = count > 1 ? static_cast<double>(k) / (count - 1) : 0;
    const double period = 1.0 / pace * s.rng().Range(0.9, 1.1) * (k == 0 && lead > 0 ? 1 + lead : 1);
    const double voiced = period * 0.62;
    const double pitch = hz * (1.0 - drop * progress) * s.rng().Range(0.96, 1.05);
    const double strength = 1.0 - 0.45 * progress;
    // The "h": breath through the shape of the vowel.
    Samples h = Voice(
        s, 45, [pitch](double) { return pitch; }, Vowel(vowel[0], scale), [](double u) { return Hump(u, 0.045); }, 1.0);
    MixInto(out, h, s.Len(t * 1000), 0.45 * strength);
    Samples a = Voice(
        s, voiced * 1000, Points({{0, pitch * 1.08}, {voiced, pitch * 0.9}}), Vowel(vowel[0], scale),
        [voiced](double u) { return AttackDecay(u, 0.012, voiced / 2.5) * std::clamp((voiced - u) / 0.025, 0.0, 1.0); },
        0.18);
    MixInto(out, a, s.Len((t + 0.03) * 1000), strength);
    t += period;
  }
  if (s.N("breath", 0) != 0) {
    // The breath drawn in after laughing.
    MixInto(out, BandNoise(s, 380, 500, 3000, [](double u) { return Hump(u, 0.38) * 0.06; }), s.Len(t * 1000 + 60));
  }
  if (wet > 0) AddRoom(out, s.rate(), {0.8, 0.4, wet, 20});
  return out;
}

// The player's warning that one more punch will floor him: a woozy falling
// tone with a wobble, and birds circling.
Samples Dizzy(Synth& s) {
  const double len = 1.3;
  Samples out(s.Len(len * 1000));
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    const double f = 820 * std::pow(300.0 / 820.0, t / len) * (1 + 0.09 * std::sin(2 * kPi * 5.5 * t));
    phase += f / s.rate();
    const double tone = std::sin(2 * kPi * phase) + 0.3 * std::sin(4 * kPi * phase);
    out[i] = static_cast<float>(tone * 0.45 * std::min(1.0, t / 0.03) * (1 - 0.5 * t / len));
  }
  for (int k = 0; k < 5; ++k) {
    Samples chirp(s.Len(90));
    double p = 0;
    const double f0 = 2600 + 250 * (k % 2);
    for (std::size_t i = 0; i < chirp.size(); ++i) {
      const double t = static_cast<double>(i) / s.rate();
      p += (f0 + 9000 * t) / s.rate();
      chirp[i] = static_cast<float>(std::sin(2 * kPi * p) * Hump(t, 0.09) * 0.25);
    }
    MixInto(out, chirp, s.Len(80 + 240.0 * k));
  }
  FadeOut(out, s.rate(), 120);
  return out;
}

// A boxer hitting the canvas: the body's thud, a bounce, the boards and the
// ropes shaking.
Samples Fall(Synth& s) {
  Samples out = Thump(s, 700, 75, 34, 120, 160);
  Gain(out, 1.2);
  MixInto(out, BandNoise(s, 250, 40, 700, [](double t) { return AttackDecay(t, 0.002, 0.06); }), 0, 1.1);
  MixInto(out, Thump(s, 350, 70, 40, 80, 80), s.Len(170), 0.5);
  MixInto(out, BandNoise(s, 120, 40, 600, [](double t) { return AttackDecay(t, 0.002, 0.03); }), s.Len(170), 0.5);
  // The boards rattle.
  for (int k = 0; k < 14; ++k) {
    const double at = s.rng().Range(0.01, 0.45);
    const double centre = s.rng().Range(220, 700);
    MixInto(out,
            SweptNoise(
                s, 40, [centre](double) { return centre; }, 6, [](double t) { return AttackDecay(t, 0.001, 0.01); }),
            s.Len(at * 1000), 0.25 * (1 - at));
  }
  // The ropes.
  for (double hz : {96.0, 143.0}) {
    Samples rope(s.Len(900));
    double phase = 0;
    for (std::size_t i = 0; i < rope.size(); ++i) {
      const double t = static_cast<double>(i) / s.rate();
      phase += hz * (1 + 0.01 * std::sin(2 * kPi * 4 * t)) / s.rate();
      rope[i] = static_cast<float>(std::sin(2 * kPi * phase) * AttackDecay(t, 0.03, 0.22) * 0.18);
    }
    MixInto(out, rope, s.Len(20));
  }
  return out;
}

// The counter window opening: two quick rising plucks and a bright tone that
// fades; its length is the time a boxer has to counter.
Samples Opening(Synth& s) {
  const double len = s.N("len", 850);
  Samples out(s.Len(len));
  struct Note {
    double at, hz, tau;
  };
  const Note notes[] = {{0.0, 659.3, 0.06}, {0.07, 987.8, 0.08}, {0.14, 1318.5, 0.45}};
  for (const Note& n : notes) {
    for (std::size_t i = s.Len(n.at * 1000); i < out.size(); ++i) {
      const double t = static_cast<double>(i) / s.rate() - n.at;
      const double v =
          std::sin(2 * kPi * n.hz * t) + 0.35 * std::sin(4 * kPi * n.hz * t) + 0.12 * std::sin(6 * kPi * n.hz * t);
      out[i] += static_cast<float>(v * AttackDecay(t, 0.003, n.tau) * 0.4);
    }
  }
  FadeOut(out, s.rate(), 80);
  return out;
}

// ------------------------------------------------------------ the trainer's scene

// A door: the latch, the hinge creaking open, and the door coming to rest.
Samples Door(Synth& s) {
  Samples out;
  for (double at : {0.0, 0.055}) {
    MixInto(out,
            SweptNoise(
                s, 30, [](double) { return 3200.0; }, 4, [](double t) { return AttackDecay(t, 0.0005, 0.004); }),
            s.Len(at * 1000), at == 0 ? 1.0 : 0.6);
  }
  // The creak: stick-slip pulses of the hinge exciting the wood's resonances.
  const double creak_len = 1.1, creak_at = 0.12;
  const Curve pulse_rate = Points({{0, 35}, {0.3, 110}, {0.6, 75}, {0.9, 140}, {1.1, 60}});
  Samples excite(s.Len(creak_len * 1000));
  double phase = 0;
  for (std::size_t i = 0; i < excite.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    phase += pulse_rate(t) * (1 + 0.08 * s.rng().Normal()) / s.rate();
    if (phase >= 1) {
      phase -= 1;
      excite[i] = static_cast<float>(s.rng().Range(0.5, 1.0));
    }
  }
  Samples creak(excite.size(), 0.0f);
  const double modes[][3] = {{380, 14, 1.0}, {920, 16, 0.7}, {1750, 18, 0.45}, {3100, 20, 0.25}};
  for (const auto& m : modes) {
    Biquad bp;
    bp.BandPass(s.rate(), m[0], m[1]);
    for (std::size_t i = 0; i < creak.size(); ++i) creak[i] += static_cast<float>(bp.Process(excite[i]) * m[2] * 3.0);
  }
  for (std::size_t i = 0; i < creak.size(); ++i) {
    creak[i] *= static_cast<float>(Hump(static_cast<double>(i) / s.rate(), creak_len) * 0.8 + 0.2);
  }
  FadeOut(creak, s.rate(), 100);
  MixInto(out, creak, s.Len(creak_at * 1000));
  MixInto(out, Thump(s, 250, 90, 60, 40, 60), s.Len((creak_at + creak_len) * 1000), 0.6);
  AddRoom(out, s.rate(), {0.5, 0.5, 0.2, 10});
  return out;
}

// Something breaking: a sharp crack and a rush of splintering crackles.
Samples Crunch(Synth& s) {
  Samples out = Thump(s, 200, 140, 60, 40, 40);
  MixInto(out, BandNoise(s, 60, 1500, 9000, [](double t) { return AttackDecay(t, 0.0005, 0.01); }), 0, 1.0);
  for (int k = 0; k < 26; ++k) {
    const double at = std::pow(s.rng().Uniform(), 1.6) * 0.38;
    const double centre = s.rng().Range(1200, 4500);
    MixInto(out,
            SweptNoise(
                s, 25, [centre](double) { return centre; }, 3, [](double t) { return AttackDecay(t, 0.0003, 0.004); }),
            s.Len(at * 1000), s.rng().Range(0.3, 1.0) * (1 - at * 1.5));
  }
  return out;
}

// A scream: a voice leaping up in pitch, wavering, then falling away.
Samples Scream(Synth& s) {
  const double len = s.N("len", 1400) / 1000.0;
  const double hz = s.N("hz", 300);
  Curve f0 = [len, hz](double t) {
    const double shape = t < 0.18 ? 1.0 + 0.75 * t / 0.18 : 1.75 - 0.5 * (t - 0.18) / (len - 0.18);
    return hz * shape * (1 + 0.035 * std::sin(2 * kPi * 6.5 * t));
  };
  Samples out = Voice(
      s, len * 1000, f0, Vowel('a', 1.22),
      [len](double t) { return std::min(1.0, t / 0.05) * std::min(1.0, (len - t) / 0.35); }, 0.22);
  // A rougher second voice an octave down gives it strain.
  Samples rough = Voice(
      s, len * 1000, [&f0](double t) { return f0(t) * 0.5; }, Vowel('a', 1.1),
      [len](double t) { return std::min(1.0, t / 0.05) * std::min(1.0, (len - t) / 0.35); }, 0.3);
  MixInto(out, rough, 0, 0.25);
  AddRoom(out, s.rate(), {0.55, 0.5, 0.15, 10});
  return out;
}

// ------------------------------------------------------------ the sparring machine

// A push button: the click down and the click back.
Samples Click(Synth& s) {
  Samples out;
  MixInto(out,
          SweptNoise(
              s, 25, [](double) { return 2600.0; }, 5, [](double t) { return AttackDecay(t, 0.0003, 0.003); }),
          0, 1.0);
  MixInto(out,
          SweptNoise(
              s, 25, [](double) { return 5200.0; }, 3, [](double t) { return AttackDecay(t, 0.0003, 0.002); }),
          0, 0.5);
  MixInto(out,
          SweptNoise(
              s, 25, [](double) { return 3100.0; }, 5, [](double t) { return AttackDecay(t, 0.0003, 0.003); }),
          s.Len(s.N("gap", 45)), 0.6);
  return out;
}

// An electronic beep: `hz`, `len` ms, `count` beeps `gap` ms apart.
Samples Beep(Synth& s) {
  const double hz = s.N("hz", 1000), len = s.N("len", 120) / 1000.0, gap = s.N("gap", 80) / 1000.0;
  const int count = static_cast<int>(s.N("count", 1));
  Samples out(s.Len((count * len + (count - 1) * gap) * 1000));
  for (int k = 0; k < count; ++k) {
    const double start = k * (len + gap);
    for (std::size_t i = s.Len(start * 1000); i < s.Len((start + len) * 1000) && i < out.size(); ++i) {
      const double t = static_cast<double>(i) / s.rate() - start;
      const double v = std::sin(2 * kPi * hz * t) + 0.25 * std::sin(6 * kPi * hz * t);
      out[i] = static_cast<float>(v * std::min({1.0, t / 0.004, (len - t) / 0.006}) * 0.6);
    }
  }
  return out;
}

// The machine powering up: a relay clunk, a hum rising to mains speed and a
// whine climbing as the circuits charge.
Samples PowerOn(Synth& s) {
  const double len = 2.0;
  Samples out(s.Len(len * 1000));
  Saw hum;
  Biquad lp;
  lp.LowPass(s.rate(), 600);
  double whine_phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / s.rate();
    const double up = std::min(1.0, t / 1.2);
    const double h = lp.Process(hum.Next(25 + 75 * std::sqrt(up), s.rate())) * (0.2 + 0.5 * up);
    whine_phase += (300 + 2600 * up * up) / s.rate();
    const double whine = std::sin(2 * kPi * whine_phase) * 0.12 * up;
    out[i] = static_cast<float>((h + whine) * std::min(1.0, (len - t) / 0.3));
  }
  MixInto(out, Thump(s, 150, 160, 70, 30, 30), 0, 0.8);
  MixInto(out, BandNoise(s, 40, 800, 5000, [](double t) { return AttackDecay(t, 0.0005, 0.006); }), 0, 0.6);
  return out;
}

// The machine's self-test: a rising run of chirps with relay ticks, ending in
// a two-tone "ready".
Samples SelfTest(Synth& s) {
  Samples out;
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0, 1568.0, 2093.0, 2637.0};
  double at = 0;
  for (double hz : notes) {
    Samples chirp(s.Len(70));
    for (std::size_t i = 0; i < chirp.size(); ++i) {
      const double t = static_cast<double>(i) / s.rate();
      chirp[i] = static_cast<float>((std::sin(2 * kPi * hz * t) + 0.3 * std::sin(6 * kPi * hz * t)) *
                                    std::min({1.0, t / 0.003, (0.07 - t) / 0.005}) * 0.5);
    }
    MixInto(out, chirp, s.Len(at * 1000));
    MixInto(out,
            SweptNoise(
                s, 20, [](double) { return 4000.0; }, 4, [](double t) { return AttackDecay(t, 0.0003, 0.002); }),
            s.Len((at + 0.085) * 1000), 0.5);
    at += 0.11;
  }
  at += 0.12;
  for (double hz : {1568.0, 2093.0}) {
    Samples tone(s.Len(160));
    for (std::size_t i = 0; i < tone.size(); ++i) {
      const double t = static_cast<double>(i) / s.rate();
      tone[i] = static_cast<float>(std::sin(2 * kPi * hz * t) * std::min({1.0, t / 0.004, (0.16 - t) / 0.02}) * 0.55);
    }
    MixInto(out, tone, s.Len(at * 1000));
    at += 0.17;
  }
  return out;
}

}  // namespace

Recipe FindEffectRecipe(const std::string& name) {
  static const std::map<std::string, Recipe> kRecipes{
      {"footstep", Footstep}, {"jab", Jab},           {"hook", Hook},     {"swing", Swing}, {"miss", Miss},
      {"block", Block},       {"impact", Impact},     {"bell", Bell},     {"crowd", Crowd}, {"cheer", Cheer},
      {"endcrowd", EndCrowd}, {"laugh", Laugh},       {"dizzy", Dizzy},   {"fall", Fall},   {"opening", Opening},
      {"door", Door},         {"crunch", Crunch},     {"scream", Scream}, {"click", Click}, {"beep", Beep},
      {"poweron", PowerOn},   {"selftest", SelfTest},
  };
  auto it = kRecipes.find(name);
  if (it == kRecipes.end()) throw ManifestError("unknown effect recipe " + name);
  return it->second;
}

}  // namespace ringcall::soundpack
