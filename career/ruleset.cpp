#include "career/ruleset.h"

namespace ringcall::career {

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
  };
  return rules;
}

}  // namespace ringcall::career
