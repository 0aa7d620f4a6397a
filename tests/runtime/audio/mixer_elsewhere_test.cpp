// A mixer whose sound is made by another (the web's, whose voices play on the
// browser's audio thread): every change reaches the other in order, and the
// waits here still learn when each sound ends.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/audio/mixer.h"
#include "tests/support/mixer_changes.h"

namespace ringcall::testing {
namespace {

// A mirror that renders nothing and hands its changes to a second mixer,
// which plays them; the mirror hears of each end from the second.
struct MirrorAndOther {
  explicit MirrorAndOther(const ChangeTable& table) : mirror(kChangeTableRate), other(kChangeTableRate) {
    for (int v = 0; v < table.voices_before; ++v) mirror.AddVoice();
    mirror.SetEndListener([](void* self) { ++static_cast<MirrorAndOther*>(self)->ends_heard; }, this);
    mirror.RenderElsewhere([this](const MixerChange& change) { ApplyChange(other, change); });
  }
  Mixer mirror;
  Mixer other;
  int ends_heard = 0;
};

TEST(MixerElsewhere, TheOtherMixerMakesTheSameSamplesAndTheMirrorItsEnds) {
  const ChangeTable table = MakeChangeTable();
  std::vector<std::vector<int>> direct_ends;
  const std::vector<float> direct = RenderDirectly(table, &direct_ends);

  MirrorAndOther m(table);
  std::vector<float> out(direct.size());
  std::size_t next = 0;
  std::size_t quantum = 0;
  for (std::int64_t frame = 0; frame < table.frames; frame += kQuantum, ++quantum) {
    while (next < table.changes.size() && table.changes[next].frame < frame + kQuantum) {
      MakeChange(m.mirror, table, table.changes[next++]);
    }
    std::vector<bool> once(VoicesOf(table));
    for (int v = 0; v < VoicesOf(table); ++v) once[v] = m.other.IsPlayingOnce(v);
    m.other.Render(out.data() + 2 * frame, kQuantum);
    m.mirror.Advance(kQuantum);
    std::vector<int> ended;
    for (int v = 0; v < VoicesOf(table); ++v) {
      // Past its end the mirror waits for the other's word, however far it moved on.
      if (once[v] && !m.other.IsPlayingOnce(v)) {
        ended.push_back(v);
        EXPECT_TRUE(m.mirror.IsPlayingOnce(v)) << "voice " << v << " ended before the other said so";
        EXPECT_EQ(m.mirror.FramesUntilEnd(v), 0) << "voice " << v;
        m.mirror.EndedElsewhere(v, false);
      }
      EXPECT_EQ(m.mirror.IsPlayingOnce(v), m.other.IsPlayingOnce(v)) << "voice " << v << " at frame " << frame;
    }
    EXPECT_EQ(ended, direct_ends[quantum]) << "at frame " << frame;
  }
  EXPECT_EQ(out, direct);  // the same code on the same machine: the same samples exactly
  EXPECT_EQ(m.ends_heard, static_cast<int>(m.mirror.ProgramSoundEnds()) + 1);  // + the runtime's own voice
}

TEST(MixerElsewhere, AnEndThatCrossedAPlayStartsTheSoundAgainFromItsBeginning) {
  const ChangeTable table = MakeChangeTable();
  Mixer mirror(kChangeTableRate);
  mirror.RenderElsewhere([](const MixerChange&) {});
  const int voice = mirror.AddVoice();
  mirror.Load(voice, table.sounds[2], false);
  mirror.Play(voice, false);
  mirror.Advance(table.sounds[2]->frames * 2);  // well past its end: held there
  ASSERT_TRUE(mirror.IsPlayingOnce(voice));
  mirror.Play(voice, false);  // the other mixer had ended it already: it starts again there
  mirror.EndedElsewhere(voice, true);
  EXPECT_TRUE(mirror.IsPlayingOnce(voice));
  EXPECT_EQ(mirror.ProgramSoundEnds(), 1u);
  EXPECT_GT(mirror.FramesUntilEnd(voice), 0);
  mirror.EndedElsewhere(voice, false);
  EXPECT_FALSE(mirror.IsPlayingOnce(voice));
  EXPECT_EQ(mirror.ProgramSoundEnds(), 2u);
}

}  // namespace
}  // namespace ringcall::testing
