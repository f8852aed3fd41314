// The three built-in stage sets and the arming of a new game.
#include <string>

#include "app/Unit1.h"

using namespace platform;

namespace {

struct GlyphPair {
  const char* odd;     // stands in the one odd cell
  const char* common;  // fills every other cell
};

// Row s - 1 is stage s. UTF-8 here; the form holds them in code page 932.
const GlyphPair kStageSets[3][geometry::kStages] = {
    {
        {"Σ", "Ｍ"},  {"メ", "ノ"}, {"三", "二"}, {"凹", "凸"}, {"自", "白"},
        {"子", "了"}, {"ち", "さ"}, {"間", "問"}, {"由", "田"}, {"幻", "幼"},
        {"姉", "妹"}, {"明", "朋"}, {"巳", "己"}, {"考", "老"}, {"木", "森"},
        {"釘", "針"}, {"尼", "尻"}, {"弁", "牟"}, {"式", "弐"}, {"朗", "郎"},
        {"御", "脚"}, {"酢", "酎"}, {"茅", "芽"}, {"餅", "餡"}, {"莱", "蓬"},
    },
    {
        {"弁", "牟"}, {"酢", "酎"}, {"姉", "妹"}, {"脳", "悩"}, {"社", "杜"},
        {"衰", "哀"}, {"塊", "魂"}, {"賂", "賄"}, {"崩", "萌"}, {"冦", "冠"},
        {"貨", "貸"}, {"続", "読"}, {"重", "垂"}, {"謡", "揺"}, {"島", "鳥"},
        {"屑", "屠"}, {"琶", "琵"}, {"凌", "陵"}, {"数", "類"}, {"磨", "摩"},
        {"弼", "粥"}, {"遺", "遣"}, {"鯵", "惨"}, {"麺", "麹"}, {"薇", "薔"},
    },
    {
        {"金", "全"}, {"入", "人"}, {"宮", "官"}, {"挨", "埃"}, {"侍", "待"},
        {"胃", "冑"}, {"御", "脚"}, {"葡", "萄"}, {"濡", "懦"}, {"嫌", "鎌"},
        {"徼", "激"}, {"懐", "壊"}, {"鴫", "鴎"}, {"蜴", "蜥"}, {"募", "幕"},
        {"餅", "餡"}, {"獨", "濁"}, {"蟲", "蠢"}, {"鮪", "鰤"}, {"瓠", "瓢"},
        {"魎", "魍"}, {"鸛", "鶴"}, {"甓", "甕"}, {"籤", "懺"}, {"已", "巳"},
    },
};

const std::int32_t kStartTime[3] = {10, 5, 0};
const char* const kTune[3] = {"mus01.ppr", "mus02.ppr", "mus03.ppr"};

}  // namespace

void TForm1::LoadStageSet(int d) {
  play.stage = 1;
  play.score = 0;
  play.timeLeft = kStartTime[d - 1];
  if (musicOn != 0) {
    MediaPlayer1.FileName = baseDir + kTune[d - 1];
    try {
      MediaPlayer1.Open();
    } catch (const Exception& e) {
      // A game without its tune is still a game: report the file and play on in silence.
      Application->ShowException(e);
    }
  }
  for (int s = 1; s <= geometry::kStages; ++s) {
    play.oddGlyph[s - 1] = Sjis(kStageSets[d - 1][s - 1].odd);
    play.commonGlyph[s - 1] = Sjis(kStageSets[d - 1][s - 1].common);
  }
}

std::string TForm1::StageSetsText() {
  std::string text;
  for (int d = 0; d < 3; ++d) {
    text += kTune[d];
    text += ' ' + std::to_string(kStartTime[d]);
    for (const GlyphPair& p : kStageSets[d]) text += std::string(" ") + p.odd + p.common;
    text += '\n';
  }
  return text;
}
