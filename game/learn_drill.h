// The drill list: pairs the player missed or was slow on, in Leitner boxes counted in games.
// A pair missed, timed out or found slowly goes to box 1, due at the next game; found quickly
// it moves up a box and comes back 2, 4, 8, 16 games later; found quickly in the last box it
// leaves the list. Slow: more than 1.5 times the player's median for the level (of the last
// 64 quick-or-slow finds, once there are 5).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/learn_data.h"
#include "game/learn_practice.h"
#include "game/learn_review.h"

namespace learn {

constexpr const char* kDrillFile = "drill.tsv";
constexpr std::size_t kDrillFileLimit = 256 * 1024;
constexpr int kBoxes = 5;
constexpr std::size_t kDrillCards = 500;  // the list's bound; the oldest-due of box 5 go first
constexpr std::size_t kTimesKept = 64;

struct DrillCard {
  std::string odd, common;  // UTF-8
  int box = 1;
  std::int64_t due = 0;  // the game (count) from which it is asked again
  bool operator==(const DrillCard& o) const {
    return odd == o.odd && common == o.common && box == o.box && due == o.due;
  }
};

struct Drill {
  std::int64_t games = 0;  // games reviewed so far
  std::vector<DrillCard> cards;
  std::map<std::string, std::vector<std::uint32_t>> times;  // per level key, newest last
};

// The level a game's times count under: "d1"-"d3" for the difficulties, "p1"-"p9" practice.
std::string TimesKey(bool practice, int difficultyOrLevel);
// One game's stages, as the rule says; the game counts one more.
void DrillGame(Drill& drill, const std::string& timesKey, const std::vector<StageReview>& stages);
// Up to n cards due now, most overdue first, then lowest box.
std::vector<DrillCard> DueCards(const Drill& drill, std::size_t n);

// A 苦手 practice game's 25 pairs: the list's cards due first, then its others, then (when it
// holds fewer than 25) the harder end of a general-use practice game. Empty with no card.
std::vector<Pair> DrillStages(const Drill& drill, const Library& library,
                              const std::function<std::uint32_t()>& random);

bool ParseDrill(const std::string& text, Drill& out, std::string& error);
std::string FormatDrill(const Drill& drill);

// A flash-card file (tab-separated, one row a pair: front the two glyphs, back readings,
// meanings in the language, grade and strokes of each), with the attribution as a comment.
struct CardRow {
  std::string front, back;
  bool operator==(const CardRow& o) const { return front == o.front && back == o.back; }
};
std::vector<CardRow> CardRows(const std::vector<std::pair<std::string, std::string>>& pairs,
                              const Library& library, Language language);
std::string CardFile(const std::vector<CardRow>& rows);
// The rows of such a file, as a flash-card program reads them (comment lines skipped).
std::vector<CardRow> ReadCardFile(const std::string& text);

}  // namespace learn
