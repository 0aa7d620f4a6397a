/*
 * Holds the values that set the two careers apart, each set built once and handed out by const
 * reference. The bout code picks from the tables by level, punch type or kind of blow; all of
 * these count from 1, so slot 0 is filler. The sets mirror each other: korlu's player is called
 * into the blue corner and loses a bout that goes the distance, while vennor's is called into the
 * black corner and wins it. Several sound names stand in more than one table, so a renamed sound
 * has to be changed in each.
 */
#include "career/ruleset.h"

namespace ringcall::career {

namespace {
// Greets the player in both games, whichever corner he is called into; kCheer2 greets the
// opponent.
constexpr std::string_view kCheer1 = "cheer1.wav";
constexpr std::string_view kCheer2 = "cheer2.wav";
// Limits the cheer for the opponents of both games and for vennor's player at the championship.
// The other calls leave cheer_ms at 0, which means the cheer plays to its end.
constexpr int kCheerMs = 4750;

// korlu's swings: lighter at the low levels, heavier at the high ones.
constexpr Swing kLightSwing{"swing75.wav", "swing75.wav", -1500, -200, 150};   // levels 1 to 3
// The pan covers 1200 in six steps of 200; the heavy swing covers the same distance in four steps
// of 300.
constexpr Swing kMiddleSwing{"swing50.wav", "swing50.wav", -1500, -300, 200};  // levels 4 to 6
constexpr Swing kHeavySwing{"swing25.wav", "swing25.wav", -1500, -300, 300};   // levels 7 to 9
// A swing from the centre has its own sound here, where korlu uses one sound for both. The pan
// values are those of the heavy swing.
constexpr Swing kVennorSwing{"swing50.wav", "swing25.wav", -1500, -300, 300};

// The names' holds: the same when the boxer is called into his corner and
// when he is named the winner.
constexpr int kDaneMs = 1250;       // korlu's player
// Covers levels 1 to 7 and the result; the corner call at level 8 holds its single sound for 16000
// ms instead.
constexpr int kDangerousMs = 2500;  // vennor's player
// Read slot by slot for the black corner and as a whole for the result. Slot 9 is 0 because the
// championship's single sounds have holds of their own: 16500 ms in the corner, 12000 ms at the
// result.
constexpr LevelTable<int> kKorluChampionMs{0, 1750, 1500, 1250, 1000, 1250, 1000, 1750, 1500, 0};
}  // namespace

// At level 5 the threshold is 18 and a hit costs 2, so nine hits from 0 reach it. If the player
// rises, 6 comes off and three more hits (14, 16, 18) reach it again. At level 4 the eighth hit
// goes past 15 to 16, so damage has to be tested with >=, while landed blows count up by one.
const Ruleset& KorluRules() {
  // The initializers must keep the order in which Ruleset declares its fields, and a field left
  // out would become zero or empty without an error. The start tables matter only when LandBlow
  // draws the cheer; otherwise the blow is cued the same way for both values.
  static const Ruleset rules{
      .program = "korlu",
      .save_file = "korlu.com",
      .championship = 9,
      .career_over_level = 9,
      .player_holds_title = false,
      .player_chooses_round_length = false,
      .round_ms = 180000,
      .own_voice_channels = false,
      .menu_exit_says_leaving = false,
      .title_pause_ms = 2000,
      .title_last_word = "",
      // 1 to 7 steps of 250 ms; one point from the floor, the champion comes at once.
      .attack_pause = {.step_ms = 250, .draw = 7, .first = 1, .near_knockout_steps = 2},
      .reaction_timing = ReactionTiming::kAfterThePunch,
      .reaction_window = {0, 2000, 1750, 1500, 1500, 1250, 1000, 1000, 750, 500},
      .counter_window = {0, 1000, 975, 925, 875, 825, 775, 700, 600, 500},
      .swing = {kLightSwing, kLightSwing, kLightSwing, kLightSwing, kMiddleSwing, kMiddleSwing, kMiddleSwing,
                kHeavySwing, kHeavySwing, kHeavySwing},
      .hit_start = {kHold, kHold, kHold, kHold, kHold, kHold, kHold, kHold, kHold, kHold},
      .landed_start = {{{}, {kHold, kFor}, {kFor, kFor}, {kFor, kFor}}},
      .round_break_resets_counts = false,
      .end_crowd_rises = true,
      .result_holds = {.championship_ms = 12000, .player_ms = kDaneMs, .opponent_ms = kKorluChampionMs},
      .conquest = "conquered.wav",
      // 3 x level + 3, and level + 1.
      .knockout_threshold = {0, 6, 9, 12, 15, 18, 21, 24, 27, 30},
      .hit_damage = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3},
      .knockdown_recovery = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10},
      .player = "dane.wav",
      .opponent = {"", "scarecrow.wav", "fivepack.wav", "congo.wav", "iceberg.wav", "bronto.wav", "blackjack.wav",
                   "rhino.wav", "mastadon.wav", ""},
      .laugh = {"", "lol01.wav", "lol02.wav", "lol03.wav", "lol04.wav", "lol05.wav", "lol06.wav", "lol07.wav",
                "lol08.wav", "lol09.wav"},
      .championship_sounds = {"ibc9core.wav", "lsc9core.wav", "wnc9dangerous.wav"},
      .laugh_sound = {},
      .level_word = {},
      .minute_key = {},
      .minute_word = {},
      .crowd_right_volume = std::nullopt,
      // The player, the challenger, at every level.
      .blue_corner = {{{},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1},
                       {"dane.wav", kDaneMs, kCheer1}}},
      // The level's champion, who laughs after his cheer.
      .black_corner = {{{},
                        {"scarecrow.wav", kKorluChampionMs[1], kCheer2, kCheerMs, "lol01.wav"},
                        {"fivepack.wav", kKorluChampionMs[2], kCheer2, kCheerMs, "lol02.wav"},
                        {"congo.wav", kKorluChampionMs[3], kCheer2, kCheerMs, "lol03.wav"},
                        {"iceberg.wav", kKorluChampionMs[4], kCheer2, kCheerMs, "lol04.wav"},
                        {"bronto.wav", kKorluChampionMs[5], kCheer2, kCheerMs, "lol05.wav"},
                        {"blackjack.wav", kKorluChampionMs[6], kCheer2, kCheerMs, "lol06.wav"},
                        {"rhino.wav", kKorluChampionMs[7], kCheer2, kCheerMs, "lol07.wav"},
                        {"mastadon.wav", kKorluChampionMs[8], kCheer2, kCheerMs, "lol08.wav"},
                        {"ibc9core.wav", 16500, kCheer2, kCheerMs, "lol09.wav"}}},
  };
  return rules;
}

// Threshold and damage are matched so that 9 - level hits from 0 reach the floor: 16 / 2 = 8 at
// level 1, 25 / 5 = 5 at level 4, 36 / 36 = 1 at level 8. Changing one table alone breaks this.
// Slot 9 is 0 in both, and no bout can be fought there: a damage of 0 already meets a threshold of
// 0, so BoutOver would be true at once.
const Ruleset& VennorRules() {
  // With own_voice_channels set, the bout code dereferences GVoice and GFinalBell, so both must
  // exist for this game. The empty counter_window gives 0 at each level, which makes TryCounter
  // wait for "defense.wav" to end or a chord to cut it. The opponents' holds are written out twice
  // and differ: at levels 1 to 7 the result holds a name 250 ms longer than the corner call, 1750
  // against 1500 at level 1.
  static const Ruleset rules{
      .program = "vennor",
      .save_file = "vennor.com",
      .championship = 8,
      .career_over_level = 9,
      .player_holds_title = true,
      .player_chooses_round_length = true,
      .round_ms = 0,
      .own_voice_channels = true,
      .menu_exit_says_leaving = true,
      .title_pause_ms = 375,
      .title_last_word = "sollery.wav",
      // 0 to level - 1 steps of 100 ms.
      .attack_pause = {.step_ms = 100, .draw = 0, .first = 0, .near_knockout_steps = 0},
      .reaction_timing = ReactionTiming::kFixedFromTheStart,
      // 268 - 18 x level ms.
      .reaction_window = {0, 250, 232, 214, 196, 178, 160, 142, 124, 106},
      .counter_window = {},
      .swing = {kVennorSwing, kVennorSwing, kVennorSwing, kVennorSwing, kVennorSwing, kVennorSwing, kVennorSwing,
                kVennorSwing, kVennorSwing, kVennorSwing},
      // Punches to the body are held, the others played for the time.
      .hit_start = {kHold, kHold, kFor, kHold, kFor, kHold, kFor, kHold, kFor, kFor},
      .landed_start = {{{}, {kFor, kFor}, {kFor, kFor}, {kFor, kFor}}},
      .round_break_resets_counts = true,
      .end_crowd_rises = false,
      .result_holds = {.championship_ms = 16000,
                       .player_ms = kDangerousMs,
                       .opponent_ms = {0, 1750, 1500, 1250, 1500, 1250, 2000, 1750, 0, 0}},
      .conquest = "vennorconquered.wav",
      .knockout_threshold = {0, 16, 21, 24, 25, 28, 30, 32, 36, 0},
      .hit_damage = {0, 2, 3, 4, 5, 7, 10, 16, 36, 0},
      .knockdown_recovery = {0, 5, 7, 8, 8, 9, 10, 11, 12, 0},
      .player = "dangerous.wav",
      .opponent = {"", "fivepack.wav", "congo.wav", "iceberg.wav", "bronto.wav", "blackjack.wav", "rhino.wav",
                   "mastadon.wav", "core.wav", ""},
      .laugh = {"", "laugh01.wav", "laugh02.wav", "laugh03.wav", "laugh04.wav", "laugh05.wav", "laugh06.wav",
                "laugh07.wav", "laugh08.wav", ""},
      .championship_sounds = {"ibc8dangerous.wav", "lsc8dangerous.wav", "wnc8core.wav"},
      .laugh_sound = {"", "laugh01", "laugh02", "laugh03", "laugh04", "laugh05", "laugh06", "laugh07", "laugh08", ""},
      .level_word = {"", "01", "02", "03", "04", "05", "06", "07", "08", ""},
      .minute_key = {0, vk::Digit(1), vk::Digit(2), vk::Digit(3)},
      .minute_word = {"", "01", "02", "03"},
      // The right copy of the crowd plays 6 dB below the left.
      .crowd_right_volume = -600,
      // The level's challenger, who laughs in his corner; then a pause.
      .blue_corner = {{{},
                       {"fivepack.wav", 1500, kCheer2, kCheerMs, "laugh01.wav", 1000},
                       {"congo.wav", 1250, kCheer2, kCheerMs, "laugh02.wav", 1000},
                       {"iceberg.wav", 1000, kCheer2, kCheerMs, "laugh03.wav", 1000},
                       {"bronto.wav", 1250, kCheer2, kCheerMs, "laugh04.wav", 1000},
                       {"blackjack.wav", 1000, kCheer2, kCheerMs, "laugh05.wav", 1000},
                       {"rhino.wav", 1750, kCheer2, kCheerMs, "laugh06.wav", 1000},
                       {"mastadon.wav", 1500, kCheer2, kCheerMs, "laugh07.wav", 1000},
                       {"core.wav", 2500, kCheer2, kCheerMs, "laugh08.wav", 1000},
                       {}}},
      // The player, the champion; at the championship his cheer is held.
      .black_corner = {{{},
                        {"dangerous.wav", kDangerousMs, kCheer1},
                        {"dangerous.wav", kDangerousMs, kCheer1},
                        {"dangerous.wav", kDangerousMs, kCheer1},
                        {"dangerous.wav", kDangerousMs, kCheer1},
                        {"dangerous.wav", kDangerousMs, kCheer1},
                        {"dangerous.wav", kDangerousMs, kCheer1},
                        {"dangerous.wav", kDangerousMs, kCheer1},
                        {"ibc8dangerous.wav", 16000, kCheer1, kCheerMs},
                        {}}},
  };
  // Every call returns the same object, which lasts until the program exits, so a caller may keep
  // the reference.
  return rules;
}

}  // namespace ringcall::career
