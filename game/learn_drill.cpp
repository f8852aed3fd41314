/*
 * Keeps the list of pairs a learner has trouble with and turns it into practice games and flash
 * cards. DrillGame folds the StageReview rows of one game into a Drill, judging speed by the times
 * already held for that level. DueCards orders the cards for the next game, and DrillStages builds
 * its pairs from them, topping up from PickStages. ParseDrill and FormatDrill carry the Drill to
 * and from text, while CardRows and CardFile write pairs out with their facts.
 */
#include "game/learn_drill.h"

#include <algorithm>
#include <sstream>

namespace learn {

namespace {

// Takes a copy, since sorting the stored list would lose its newest-last order. The list must not
// be empty; an even count gives the upper of the two middle values.
std::uint32_t Median(std::vector<std::uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

DrillCard* Find(Drill& d, const std::string& odd, const std::string& common) {
  for (DrillCard& c : d.cards) {
    if (c.odd == odd && c.common == common) return &c;
  }
  return nullptr;
}

// The length bound keeps the number conversions in ParseDrill in range, as they run only after
// this check has passed.
bool Digits(const std::string& s, std::size_t most) {
  return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

// Tabs and line ends cannot stand inside a field of the card file.
std::string Clean(std::string s) {
  for (char& c : s) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

}  // namespace

std::string TimesKey(bool practice, int n) {
  return (practice ? "p" : "d") + std::to_string(n);
}

void DrillGame(Drill& drill, const std::string& timesKey, const std::vector<StageReview>& stages) {
  const std::int64_t game = ++drill.games;
  std::vector<std::uint32_t>& times = drill.times[timesKey];
  const bool known = times.size() >= 5;
  // The limit is fixed before the loop, so this game's own times cannot shift it. With a median of
  // 3000 ms a find is slow from 4501 ms; with fewer than five times none is.
  const std::uint32_t slowAbove = known ? Median(times) * 3 / 2 : 0;
  for (const StageReview& s : stages) {
    if (s.result == StageResult::kLeft) continue;
    const bool found = s.result == StageResult::kFound;
    const bool slow = found && known && s.ms > slowAbove;
    DrillCard* card = Find(drill, s.odd, s.common);
    if (!found || slow) {
      if (card) {
        card->box = 1, card->due = game + 1;
      } else {
        drill.cards.push_back({s.odd, s.common, 1, game + 1});
      }
    } else if (card) {
      if (card->box == kBoxes) {
        drill.cards.erase(drill.cards.begin() + (card - drill.cards.data()));
      } else {
        // The shift uses the box before it goes up: found quickly in game 10, a box 3 card is due
        // at 10 + 8 = 18 and moves to box 4. The due game is not checked, so a pair met early
        // moves up too.
        card->due = game + (std::int64_t{1} << card->box);
        ++card->box;
      }
    }
    // Slow finds are recorded as well, so the median follows the player's real pace; misses and
    // time-outs are not.
    if (found) {
      times.push_back(s.ms);
      if (times.size() > kTimesKept) times.erase(times.begin());
    }
  }
  while (drill.cards.size() > kDrillCards) {
    // Ranks by box, then by due game: the card given up is in the highest box and, among those,
    // due latest, so the pairs in low boxes stay.
    auto far = std::max_element(drill.cards.begin(), drill.cards.end(),
                                [](const DrillCard& a, const DrillCard& b) {
                                  return a.box != b.box ? a.box < b.box : a.due < b.due;
                                });
    drill.cards.erase(far);
  }
}

std::vector<DrillCard> DueCards(const Drill& drill, std::size_t n) {
  std::vector<DrillCard> due;
  for (const DrillCard& c : drill.cards) {
    // Here games already includes the last game reviewed, so games + 1 is the next one: a card
    // missed in game 7 is due at 8 and qualifies at once.
    if (c.due <= drill.games + 1) due.push_back(c);
  }
  std::stable_sort(due.begin(), due.end(), [](const DrillCard& a, const DrillCard& b) {
    return a.due != b.due ? a.due < b.due : a.box < b.box;
  });
  if (due.size() > n) due.resize(n);
  return due;
}

std::vector<Pair> DrillStages(const Drill& drill, const Library& library,
                              const std::function<std::uint32_t()>& random) {
  std::vector<Pair> out;
  if (drill.cards.empty()) return out;
  std::vector<DrillCard> order = DueCards(drill, kPracticeStages);
  for (const DrillCard& c : drill.cards) {
    if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
  }
  for (const DrillCard& c : order) {
    if (out.size() == kPracticeStages) break;
    Pair p;
    p.odd = c.odd, p.common = c.common;
    out.push_back(p);
  }
  if (out.size() < kPracticeStages) {
    // The picks run from least to most alike, and starting at out.size() drops the easy end: 10
    // cards leave picks 10 to 24. If the level holds too few pairs, there are no picks and the
    // game stays shorter.
    const std::vector<Pair> fill = PickStages(library, 8, random);
    for (std::size_t i = out.size(); i < fill.size(); ++i) out.push_back(fill[i]);
  }
  return out;
}

bool ParseDrill(const std::string& text, Drill& out, std::string& error) {
  out = Drill();
  return EachLine(text, kDrillFileLimit, error, [&](const std::string& line, std::string& why) {
    const std::vector<std::string> f = Split(line, '\t');
    bool ok = false;
    if (f[0] == "games" && f.size() == 2 && Digits(f[1], 12)) {
      out.games = std::stoll(f[1]);
      ok = true;
    } else if (f[0] == "times" && f.size() == 3 && f[1].size() >= 2 && f[1].size() <= 3 &&
               (f[1][0] == 'd' || f[1][0] == 'p')) {
      // Repeated lines for a key add to one list, and kTimesKept bounds them together.
      std::vector<std::uint32_t>& t = out.times[f[1]];
      ok = true;
      for (const std::string& ms : Split(f[2], ',')) {
        ok = ok && Digits(ms, 7) && t.size() < kTimesKept;
        if (ok) t.push_back(static_cast<std::uint32_t>(std::stoul(ms)));
      }
    } else if (f[0] == "card" && f.size() == 5 && !f[1].empty() && !f[2].empty() &&
               f[1].size() <= 4 && f[2].size() <= 4 && Digits(f[3], 1) && Digits(f[4], 12)) {
      const int box = std::stoi(f[3]);
      ok = box >= 1 && box <= kBoxes && out.cards.size() < kDrillCards;
      if (ok) out.cards.push_back({f[1], f[2], box, std::stoll(f[4])});
    }
    if (!ok) why = "not games, times or card as written";
    return ok;
  });
}

std::string FormatDrill(const Drill& drill) {
  std::string t = "# 見極王 drill list: card<TAB>odd<TAB>common<TAB>box<TAB>due game\n";
  t += "games\t" + std::to_string(drill.games) + "\n";
  for (const auto& [key, times] : drill.times) {
    std::string list;
    for (std::uint32_t ms : times) list += (list.empty() ? "" : ",") + std::to_string(ms);
    // DrillGame can leave a key with no times after a game without a find; such a key is not
    // written.
    if (!list.empty()) t += "times\t" + key + "\t" + list + "\n";
  }
  for (const DrillCard& c : drill.cards) {
    t += "card\t" + c.odd + "\t" + c.common + "\t" + std::to_string(c.box) + "\t" +
         std::to_string(c.due) + "\n";
  }
  return t;
}

std::vector<CardRow> CardRows(const std::vector<std::pair<std::string, std::string>>& pairs,
                              const Library& library, Language language) {
  auto side = [&](const std::string& glyph) {
    const Kind kind = KindOf(glyph);
    if (kind != Kind::kKanji) return glyph + ": " + KindName(kind) + ", not a kanji";
    const Facts* f = library.FactsOf(glyph);
    if (!f) return glyph + ": kanji";
    std::string grade = f->grade >= 1 && f->grade <= 6 ? "grade " + std::to_string(f->grade)
                        : f->grade == 8                ? "secondary school"
                        : f->grade >= 9                ? "name kanji"
                                                       : "not general-use";
    return glyph + ": " + Join(f->on, "、") + " / " + Join(f->kun, "、") + "; " +
           Join(f->meanings[language], ", ") + "; " + grade + ", " + std::to_string(f->strokes) +
           " strokes";
  };
  std::vector<CardRow> rows;
  for (const auto& [odd, common] : pairs) {
    // Cleaning the whole side covers the readings and meanings too: a tab among them would cut the
    // back short in ReadCardFile.
    rows.push_back({Clean(odd + " " + common), Clean(side(odd) + " — " + side(common))});
  }
  return rows;
}

std::string CardFile(const std::vector<CardRow>& rows) {
  std::string t = "#separator:tab\n#html:false\n#columns:Front\tBack\n";
  t += std::string("# ") + kAttribution + "\n";
  for (const CardRow& r : rows) t += r.front + "\t" + r.back + "\n";
  return t;
}

std::vector<CardRow> ReadCardFile(const std::string& text) {
  std::vector<CardRow> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Split(line, '\t');
    rows.push_back({f[0], f.size() > 1 ? f[1] : ""});
  }
  return rows;
}

}  // namespace learn
