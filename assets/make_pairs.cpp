// Finds look-alike kanji among those KANJIDIC2 gives a school grade (and the game's face
// holds), and writes the learners' data beside the pictures:
//   make_pairs KANJIDIC2.xml.gz FONT_FOLDER OUTDIR
// OUTDIR/pairs.tsv     the pairs of each level (docs/learners.md)
// OUTDIR/kanji.tsv     each candidate's and each stage-set kanji's facts
// OUTDIR/pairs-report.txt  where the stage sets' own pairs rank under the measure
// OUTDIR/pairs-sheet.bmp   each level's 25 most alike pairs, drawn as the play grid draws
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Unit1.h"
#include "game/learn_data.h"
#include "kanjidic.h"
#include "likeness.h"
#include "platform/bitmap.h"
#include "platform/fonts.h"
#include "platform/text.h"

namespace {

// Each glyph's nearest this many within a level's kanji make its pairs...
constexpr int kNearest = 4;
// ...when at least this alike (per mille of correlation).
constexpr int kFloor = 650;

// Returns the exit status, so that main can report and leave in one statement; wrong usage exits
// with 2 instead.
int Fail(const std::string& what) {
  std::fprintf(stderr, "make_pairs: %s\n", what.c_str());
  return 1;
}

// The game holds its glyphs in code page 932: a kanji without a form there (most of the
// compatibility ideographs) cannot stand in its grid.
bool InCodePage(const std::string& utf8) {
  // The way there and back must give the same bytes, so a character that comes back as another one
  // is refused too.
  platform::AnsiString cp932;
  return platform::TrySjis(utf8, cp932) && platform::ToUtf8(cp932) == utf8;
}

// Splits by lead byte alone and expects valid UTF-8. At the end of the string substr cuts a short
// sequence off instead of reading past it.
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

// The stage sets' pairs, odd glyph first, from the text their identity is made of.
std::vector<std::pair<std::string, std::string>> StagePairs() {
  // The first two words of a line are skipped and the rest are pairs: "x y ab cd" gives (a, b) and
  // (c, d). A word that is not exactly two characters is passed over.
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(TForm1::StageSetsText());
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tune, time, pair;
    words >> tune >> time;
    while (words >> pair) {
      const std::vector<std::string> c = Characters(pair);
      if (c.size() == 2) out.emplace_back(c[0], c[1]);
    }
  }
  return out;
}

// Writes beside the target and renames over it, so that a reader meets the old file or the new
// one, not a half-written one. The inner block closes the stream before the rename.
bool WriteAtomically(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// Separators inside an item become spaces, so that a row keeps its columns: "a|b" and "c" give "a
// b|c".
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) {
    if (!out.empty()) out += '|';
    for (char c : s) out += (c == '|' || c == '\t' || c == '\n') ? ' ' : c;
  }
  return out;
}

// The likeness is per mille, 873 for a correlation of 0.873.
struct Pair {
  int level, odd, common, likeness;  // odd and common: candidate indices
};

}  // namespace

// Gathers the candidates, compares all of them with each other, picks pairs level by level, then
// builds the texts and the sheet in memory. Output starts only after that, so a failure before it
// leaves OUTDIR untouched.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_pairs KANJIDIC2.xml.gz FONT_FOLDER OUTDIR\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  const std::string outDir = std::string(argv[3]) + "/";
  std::vector<kanjidic::Entry> entries;
  std::string error;
  if (!kanjidic::Read(argv[1], entries, error)) return Fail(error);
  std::string fontDir = argv[2];
  if (fontDir.empty() || fontDir.back() != '/') fontDir += '/';
  std::unique_ptr<platform::FontEngine> fonts;
  try {
    fonts = platform::CreateStbFonts(fontDir);
    // The height itself is not used. What the call throws is reported here, whereas the drawing
    // further down has no handler.
    fonts->LineHeight(false, likeness::kPixels);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }

  // Candidates, in the dictionary's order.
  std::vector<const kanjidic::Entry*> kanji;
  // The glyphs run parallel to kanji, and indexOf gives the shared index. The kanji are pointers
  // into entries, which must not grow or be reordered from here on.
  std::vector<likeness::Glyph> glyphs;
  std::map<std::string, int> indexOf;
  for (const kanjidic::Entry& e : entries) {
    // The cheap tests come first, as InFace has to draw the character.
    if (learn::LevelOfGrade(e.grade) == 0 || !InCodePage(e.literal) ||
        !likeness::InFace(*fonts, e.literal)) {
      continue;
    }
    likeness::Glyph g = likeness::Render(*fonts, e.literal);
    if (g.field.empty()) continue;
    indexOf[e.literal] = static_cast<int>(kanji.size());
    kanji.push_back(&e);
    glyphs.push_back(std::move(g));
  }
  const int n = static_cast<int>(kanji.size());
  if (n < 100) return Fail("only " + std::to_string(n) + " candidate kanji");

  // Every likeness, per mille; a pair drawn alike gets none.
  std::vector<int> like(static_cast<std::size_t>(n) * n, -1000);
  {
    // hardware_concurrency may give 0 when it does not know, hence at least one worker.
    const unsigned workers = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
      pool.emplace_back([&, w] {
        // Rows are dealt out in turn: of six workers, number 2 takes rows 2, 8, 14 and so on. No
        // two threads write the same element and the glyphs are only read, so no lock is needed.
        for (int a = static_cast<int>(w); a < n; a += static_cast<int>(workers)) {
          for (int b = 0; b < n; ++b) {
            // A glyph with itself, or with one drawn the same, keeps the starting -1000, which the
            // choice of neighbours below reads as no pair.
            if (a == b || likeness::DrawnAlike(glyphs[a], glyphs[b])) continue;
            like[static_cast<std::size_t>(a) * n + b] =
                static_cast<int>(std::lround(1000 * likeness::Likeness(glyphs[a], glyphs[b])));
          }
        }
      });
    }
    // The table may be read only once every worker is done.
    for (std::thread& t : pool) t.join();
  }
  auto L = [&](int a, int b) { return like[static_cast<std::size_t>(a) * n + b]; };
  auto level = [&](int i) { return learn::LevelOfGrade(kanji[i]->grade); };

  // The common glyph is the one a learner meets first: more used, else of an earlier grade.
  auto familiar = [&](int a, int b) {
    // A frequency of 0 means unranked, so it is replaced by a number behind all real ranks: a
    // kanji ranked 2,400 still comes before one without a rank. The code point settles what is
    // left, so the order is always definite.
    const int fa = kanji[a]->freq ? kanji[a]->freq : 1 << 20;
    const int fb = kanji[b]->freq ? kanji[b]->freq : 1 << 20;
    if (fa != fb) return fa < fb;
    if (level(a) != level(b)) return level(a) < level(b);
    return kanji[a]->codePoint < kanji[b]->codePoint;
  };

  std::vector<Pair> pairs;
  std::map<int, int> perLevel;
  // Each level looks at all kanji up to it but keeps only pairs whose higher level is this one. A
  // pair of levels 1 and 3 can thus appear under 3 alone.
  for (int lv : learn::kLevels) {
    std::vector<int> members;
    for (int i = 0; i < n; ++i) {
      if (level(i) <= lv) members.push_back(i);
    }
    // Held with the smaller index first, so a pair found from both sides is kept once. Being among
    // the nearest of one side is enough.
    std::set<std::pair<int, int>> kept;
    for (int a : members) {
      std::vector<int> near;
      for (int b : members) {
        if (L(a, b) > -1000) near.push_back(b);
      }
      const std::size_t k = std::min<std::size_t>(kNearest, near.size());
      // Only the first k need to be in order. Equal likeness falls back to the index, so that
      // repeated runs choose the same neighbours.
      std::partial_sort(
          near.begin(), near.begin() + static_cast<std::ptrdiff_t>(k), near.end(),
          [&](int x, int y) { return L(a, x) != L(a, y) ? L(a, x) > L(a, y) : x < y; });
      for (std::size_t j = 0; j < k; ++j) {
        const int b = near[j];
        // The filter comes after the nearest are chosen, so neighbours of lower levels use up
        // places. At level 3, a level 1 kanji whose four nearest are of levels 1, 1, 2 and 3 can
        // give one pair.
        if (std::max(level(a), level(b)) != lv || L(a, b) < kFloor) continue;
        kept.insert({std::min(a, b), std::max(a, b)});
      }
    }
    std::vector<Pair> these;
    for (const auto& [a, b] : kept) {
      const bool aCommon = familiar(a, b);
      these.push_back({lv, aCommon ? b : a, aCommon ? a : b, L(a, b)});
    }
    // Most alike first, with code points to break ties. The sheet below depends on this order when
    // it takes the first 25 of a level.
    std::sort(these.begin(), these.end(), [&](const Pair& x, const Pair& y) {
      if (x.likeness != y.likeness) return x.likeness > y.likeness;
      if (kanji[x.odd]->codePoint != kanji[y.odd]->codePoint)
        return kanji[x.odd]->codePoint < kanji[y.odd]->codePoint;
      return kanji[x.common]->codePoint < kanji[y.common]->codePoint;
    });
    perLevel[lv] = static_cast<int>(these.size());
    pairs.insert(pairs.end(), these.begin(), these.end());
  }

  const std::string notice =
      std::string("# ") + learn::kAttribution + ". Made from it, under the same licence.\n";
  std::string list = notice + "# level\todd\tcommon\tlikeness\n";
  for (const Pair& p : pairs) {
    list += std::to_string(p.level) + "\t" + kanji[p.odd]->literal + "\t" +
            kanji[p.common]->literal + "\t" + learn::LikenessText(p.likeness) + "\n";
  }

  // Facts of the candidates and of every kanji of the stage sets.
  const auto stagePairs = StagePairs();
  std::set<std::string> stageGlyphs;
  for (const auto& [odd, common] : stagePairs) stageGlyphs.insert({odd, common});
  std::string facts =
      notice + "# glyph\tgrade\tstrokes\ton\tkun\ten\tfr\tes\tpt   (lists joined by |)\n";
  for (const kanjidic::Entry& e : entries) {
    // Goes through the entries, not the candidates, so a stage kanji that failed a candidate test
    // still gets its row, as long as the dictionary has it.
    if (!indexOf.count(e.literal) && !stageGlyphs.count(e.literal)) continue;
    facts += e.literal + "\t" + std::to_string(e.grade) + "\t" + std::to_string(e.strokes) + "\t" +
             Joined(e.on) + "\t" + Joined(e.kun);
    // The columns follow the order of kanjidic::Language, which has to agree with the heading
    // above. A language without meanings leaves its column empty.
    for (const auto& m : e.meanings) facts += "\t" + Joined(m);
    facts += "\n";
  }

  // The stage sets' pairs under the measure: the rank of each glyph among the other's
  // nearest candidates (1: the nearest of all).
  auto rank = [&](int a, int b) {
    // Only a strictly greater likeness pushes the rank down, so equals share the better one: 900,
    // 870, 870 rank 1, 2, 2.
    int r = 1;
    for (int c = 0; c < n; ++c) {
      if (c != a && c != b && L(a, c) > L(a, b)) ++r;
    }
    return r;
  };
  std::string report =
      "Stage sets' pairs under the measure: likeness, and the rank of each glyph among the "
      "other's nearest of " +
      std::to_string(n) +
      " candidates.\n\nset stage odd common likeness "
      "rank-of-common-near-odd rank-of-odd-near-common\n";
  std::vector<int> ranks;
  for (std::size_t i = 0; i < stagePairs.size(); ++i) {
    const auto& [odd, common] = stagePairs[i];
    char head[32];
    // Counts 25 stages to a set: the pair at index 26 is set 2, stage 2.
    std::snprintf(head, sizeof head, "%zu %2zu ", i / 25 + 1, i % 25 + 1);
    report += head + odd + " " + common + " ";
    // Must come before the lookups below, since operator[] would add an unknown kanji with index
    // 0.
    if (!indexOf.count(odd) || !indexOf.count(common)) {
      report += "not both candidates\n";
      continue;
    }
    const int a = indexOf[odd], b = indexOf[common];
    const int ra = rank(a, b), rb = rank(b, a);
    ranks.push_back(std::min(ra, rb));
    // A negative likeness is shown as 0; the ranks still come from the signed values.
    report += learn::LikenessText(std::max(0, L(a, b))) + " " + std::to_string(ra) + " " +
              std::to_string(rb) + "\n";
  }
  // Sorted for the median taken below, which for an even count is the upper of the two middle
  // ranks: the third of four.
  std::sort(ranks.begin(), ranks.end());
  // The counts are cumulative: a rank of 1 is also within 5, 20 and 100.
  auto within = [&](int r) {
    return std::to_string(std::count_if(ranks.begin(), ranks.end(), [r](int x) { return x <= r; }));
  };
  std::string summary =
      std::to_string(ranks.size()) + " of " + std::to_string(stagePairs.size()) +
      " stage pairs have both glyphs candidates; nearer of the two ranks: "
      "median " +
      (ranks.empty() ? std::string("-") : std::to_string(ranks[ranks.size() / 2])) +
      ", within 1: " + within(1) + ", within 5: " + within(5) + ", within 20: " + within(20) +
      ", within 100: " + within(100) + "\n";
  summary += std::to_string(n) + " candidates; pairs per level:";
  for (int lv : learn::kLevels)
    summary += " " + std::to_string(lv) + ":" + std::to_string(perLevel[lv]);
  summary += "\n";
  report = summary + "\n" + report;

  // The sheet: per level a row of its name, then five rows of five pairs (odd, common, gap).
  platform::TBitmap sheet;
  // A band is one row for the name and five for pairs, 240 pixels in all; five groups of three
  // cells make the width of 600.
  const int cell = 40, band = 6 * cell;
  const int levels = static_cast<int>(std::size(learn::kLevels));
  sheet.SetWidth(15 * cell);
  sheet.SetHeight(levels * band);
  sheet.Canvas().Brush.Color = platform::clGray;
  sheet.Canvas().FillRect({0, 0, sheet.Width(), sheet.Height()});
  for (int li = 0; li < levels; ++li) {
    const int lv = learn::kLevels[li];
    const std::string name = lv == 8 ? "常用" : lv == 9 ? "人名用" : std::to_string(lv) + "年";
    fonts->Draw(sheet, 5, li * band + 5, false, likeness::kPixels, platform::clYellow, name);
    int shown = 0;
    for (const Pair& p : pairs) {
      if (p.level != lv || shown == 25) continue;
      // The eighth pair (shown = 7) lands in column 2 of the second pair row: x = 2 * 3 * 40 =
      // 240, y = 80 below the top of its band.
      const int x = (shown % 5) * 3 * cell, y = li * band + (1 + shown / 5) * cell;
      fonts->Draw(sheet, x + likeness::kTextX, y + likeness::kTextY, false, likeness::kPixels,
                  platform::clWhite, kanji[p.odd]->literal);
      fonts->Draw(sheet, x + cell + likeness::kTextX, y + likeness::kTextY, false,
                  likeness::kPixels, platform::clWhite, kanji[p.common]->literal);
      ++shown;
    }
  }

  std::error_code ec;
  // The error is not looked at here: if the folder could not be made, the first write below fails
  // and reports it.
  std::filesystem::create_directories(outDir, ec);
  if (!WriteAtomically(outDir + "pairs.tsv", list) ||
      !WriteAtomically(outDir + "kanji.tsv", facts) ||
      !WriteAtomically(outDir + "pairs-report.txt", report)) {
    return Fail("cannot write into " + outDir);
  }
  try {
    // Saved under another name first, like the text files. This rename is the throwing form, so
    // its failure reaches the same handler as that of the save.
    sheet.SaveToFile(outDir + "pairs-sheet.bmp.tmp");
    std::filesystem::rename(outDir + "pairs-sheet.bmp.tmp", outDir + "pairs-sheet.bmp");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The same summary heads the report file.
  std::printf("make_pairs: %s", summary.c_str());
  std::printf("make_pairs: %zu pairs in %.1f s; sheet %spairs-sheet.bmp\n", pairs.size(), seconds,
              outDir.c_str());
  return 0;
}
