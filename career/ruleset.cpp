#include "career/ruleset.h"

namespace ringcall::career {

namespace {
constexpr std::string_view kCheer1 = "cheer1.wav";
constexpr std::string_view kCheer2 = "cheer2.wav";
constexpr int kCheerMs = 4750;
}  // namespace

const Ruleset& KorluRules() {
  static const Ruleset rules{
      .game = Game::kKorlu,
      .program = "korlu",
      .save_file = "korlu.com",
      .championship = 9,
      // 3 x level + 3, and level + 1.
      .knockout_threshold = {0, 6, 9, 12, 15, 18, 21, 24, 27, 30},
      .hit_damage = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3},
      .knockdown_recovery = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10},
      .player = "dane.wav",
      .opponent = {"", "scarecrow.wav", "fivepack.wav", "congo.wav", "iceberg.wav", "bronto.wav",
                   "blackjack.wav", "rhino.wav", "mastadon.wav", ""},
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
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1},
                       {"dane.wav", 1250, kCheer1}}},
      // The level's champion, who laughs after his cheer.
      .black_corner = {{{},
                        {"scarecrow.wav", 1750, kCheer2, kCheerMs, "lol01.wav"},
                        {"fivepack.wav", 1500, kCheer2, kCheerMs, "lol02.wav"},
                        {"congo.wav", 1250, kCheer2, kCheerMs, "lol03.wav"},
                        {"iceberg.wav", 1000, kCheer2, kCheerMs, "lol04.wav"},
                        {"bronto.wav", 1250, kCheer2, kCheerMs, "lol05.wav"},
                        {"blackjack.wav", 1000, kCheer2, kCheerMs, "lol06.wav"},
                        {"rhino.wav", 1750, kCheer2, kCheerMs, "lol07.wav"},
                        {"mastadon.wav", 1500, kCheer2, kCheerMs, "lol08.wav"},
                        {"ibc9core.wav", 16500, kCheer2, kCheerMs, "lol09.wav"}}},
  };
  return rules;
}

const Ruleset& VennorRules() {
  static const Ruleset rules{
      .game = Game::kVennor,
      .program = "vennor",
      .save_file = "vennor.com",
      .championship = 8,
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
      .minute_key = {0, 49, 50, 51},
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
                        {"dangerous.wav", 2500, kCheer1},
                        {"dangerous.wav", 2500, kCheer1},
                        {"dangerous.wav", 2500, kCheer1},
                        {"dangerous.wav", 2500, kCheer1},
                        {"dangerous.wav", 2500, kCheer1},
                        {"dangerous.wav", 2500, kCheer1},
                        {"dangerous.wav", 2500, kCheer1},
                        {"ibc8dangerous.wav", 16000, kCheer1, kCheerMs},
                        {}}},
  };
  return rules;
}

}  // namespace ringcall::career
