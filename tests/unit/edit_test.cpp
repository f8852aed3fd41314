// The name field on the fake platform: typing, refusals, editing keys, paste, input-method
// composition, key-press hook and its picture over the frame.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "fake/game_fixture.h"
#include "platform/text.h"

using platform::Key;
using platform::Sjis;
using platform::TColor;

// Tests queue input on the backend, run it through the application with Pump, then look at the
// field's state or at shot_, a copy of the last picture presented.
class EditField : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    CreateForm();
    shot_.SetWidth(640);
    shot_.SetHeight(480);
    // Copies the picture during the call, so it can be examined after PresentFrame returns. The
    // cast is there because Canvas() is taken from a non-const bitmap; the picture is only read.
    os->onPresent = [this](const platform::TBitmap& picture) {
      platform::BitBlt(shot_.Canvas(), 0, 0, 640, 480,
                       const_cast<platform::TBitmap&>(picture).Canvas(), 0, 0);
    };
  }
  platform::TEdit& Field() { return form->Edit1; }
  // Enabling and showing come before SetFocus, which throws on a disabled field. The text goes in
  // as code page 932, and the caret ends up behind it, where the editing cases start from.
  void Open(const std::string& utf8 = "") {
    Field().SetEnabled(true);
    Field().SetText(Sjis(utf8));
    Field().SetVisible(true);
    Field().SetFocus();
  }
  std::string TextUtf8() { return platform::ToUtf8(Field().Text()); }
  // Typed text and keys only wait in the queue until this runs, so checks on the field must follow
  // it.
  void Pump() { app->ProcessMessages(); }
  // The window's picture with a black frame under the field.
  TColor Shown(int x, int y) {
    form->backBuffer->Canvas().Brush.Style = platform::bsSolid;
    form->backBuffer->Canvas().Brush.Color = platform::clBlack;
    form->backBuffer->Canvas().FillRect({0, 0, 640, 480});
    form->PresentFrame();
    return shot_.Canvas().Pixel(x, y);
  }
  // Shown is called only to refresh shot_. The loops cover the field's 177 by 25 pixels; callers
  // compare the count with an earlier one, because the exact number depends on the glyphs.
  int BlackPixelsInField() {
    Shown(0, 0);
    int n = 0;
    for (int y = 200; y < 225; ++y) {
      for (int x = 50; x < 227; ++x) n += shot_.Canvas().Pixel(x, y) == platform::clBlack;
    }
    return n;
  }

 private:
  platform::TBitmap shot_;
};

TEST_F(EditField, TakesOnlyCharactersCodePage932CanHoldAndShowsTheRefusal) {
  struct Case {
    std::string typed, text;
    bool refused;
  };
  // A refused character does not stop those after it: the b behind the emoji still goes in. The
  // last literal is split because \x7Fc would be read as a single hex escape.
  const Case cases[] = {
      {"Ab1 ~", "Ab1 ~", false},
      {"山田ﾀﾛｳ～", "山田ﾀﾛｳ～", false},
      {"a😀b", "ab", true},
      {"aéb", "ab", true},
      {"a\xC3", "a", true},  // a cut UTF-8 sequence
      {"\t\x7F"
       "c",
       "c", false},  // control characters are not text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Open();
    os->Type(c.typed, os->now);
    Pump();
    EXPECT_EQ(TextUtf8(), c.text);
    EXPECT_EQ(Field().Refusing(), c.refused);
    EXPECT_EQ(Shown(50, 200), c.refused ? platform::clRed : platform::clLime);
    // The refusal wears off with the clock alone, with no further input; the next picture is lime
    // again.
    os->now += 600;
    EXPECT_FALSE(Field().Refusing());
    EXPECT_EQ(Shown(50, 200), platform::clLime);
  }
}

// 16 bytes of code page 932: 8 kanji or 16 letters, and a double-byte character is never cut.
TEST_F(EditField, LimitCountsCodePage932Bytes) {
  struct Case {
    std::string typed, text;
    bool refused;
  };
  const Case cases[] = {
      {"abcdefghijklmnop", "abcdefghijklmnop", false},
      {"abcdefghijklmnopq", "abcdefghijklmnop", true},
      {"一二三四五六七八", "一二三四五六七八", false},
      {"一二三四五六七八九", "一二三四五六七八", true},
      {"abcdefghijklmnoｱ", "abcdefghijklmnoｱ", false},   // half-width kana take one byte
      {"abcdefghijklmno字", "abcdefghijklmno", true},    // one byte left: no half kanji
      {"abcdefghijklmno字z", "abcdefghijklmnoz", true},  // what fits after still goes in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Open();
    os->Type(c.typed, os->now);
    Pump();
    EXPECT_EQ(TextUtf8(), c.text);
    EXPECT_EQ(Field().Refusing(), c.refused);
    // Lets a refusal run out, so that it cannot show up in the next case.
    os->now += 600;
  }
  // Room again after a deletion, in the middle too.
  Open("一二三四五六七八");
  // Deleting the first kanji brings 16 bytes down to 14, just enough for the two of the new one.
  os->PressKey(Key::Home, os->now);
  os->PressKey(Key::Delete, os->now);
  os->Type("字", os->now);
  Pump();
  EXPECT_EQ(TextUtf8(), "字二三四五六七八");
}

TEST_F(EditField, EditingKeysStepOverWholeCharacters) {
  struct Case {
    std::vector<Key> keys;
    std::string then;  // typed after the keys
    std::string text;
    int caret;  // bytes
  };
  // The text is 5 bytes with 山 at 2 and 3, so the caret may stand at 0, 1, 2, 4 or 5. In the
  // second case Left goes from 5 to 4, and Backspace takes both bytes of 山, leaving the caret at
  // 2.
  const Case cases[] = {
      {{Key::Backspace}, "", "ab山", 4},
      {{Key::Left, Key::Backspace}, "", "abc", 2},
      {{Key::Left, Key::Left, Key::Backspace}, "", "a山c", 1},
      {{Key::Left, Key::Left}, "X", "abX山c", 3},
      {{Key::Home, Key::Delete}, "", "b山c", 0},
      {{Key::Home, Key::Right, Key::Right, Key::Delete}, "", "abc", 2},
      {{Key::Home, Key::Right, Key::Right, Key::Right}, "", "ab山c", 4},
      {{Key::Home, Key::Left, Key::Backspace}, "", "ab山c", 0},
      {{Key::End, Key::Delete, Key::Right}, "", "ab山c", 5},
      {{Key::Home, Key::Right, Key::End, Key::Left}, "Y", "ab山Yc", 5},
  };
  for (const Case& c : cases) {
    Open("ab山c");
    for (Key k : c.keys) os->PressKey(k, os->now);
    if (!c.then.empty()) os->Type(c.then, os->now);
    Pump();
    EXPECT_EQ(TextUtf8(), c.text) << c.text;
    EXPECT_EQ(Field().Caret(), c.caret) << c.text;
  }
}

TEST_F(EditField, PasteInsertsOneLineAtTheCaret) {
  Open("ac");
  os->PressKey(Key::Left, os->now);
  // The line break and tab are dropped silently and the emoji is refused. What remains, xyz山, is 5
  // bytes, so the caret moves from 1 to 6.
  os->clipboard = "x\r\ny\tz山😀";
  os->PressKey(Key::Paste, os->now);
  Pump();
  EXPECT_EQ(TextUtf8(), "axyz山c");
  EXPECT_EQ(Field().Caret(), 6);
  EXPECT_TRUE(Field().Refusing());
}

// What a replay keeps of a paste instead of the clipboard does to the field what the clipboard
// does, whatever the field held and wherever its caret stood.
TEST_F(EditField, APastesRecordedEquivalentDoesWhatThePasteDid) {
  std::string secret;
  for (int i = 0; i < 200; ++i) secret += "secret " + std::to_string(i) + "\n";
  const std::string clips[] = {
      secret,
      "山田太郎花子次郎三郎四郎五郎",        // double-byte past the limit
      "山山山山山山山山a山bc",               // one single-byte that may still fit, then none
      "ab山cd川ef山gh川ij山kl川mn山op川qr",  // mixed
      "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀x",                // refused before any is taken
      "\xE3"
      "AB\xFF"
      "cd\x01"
      "ef\tgh",  // broken sequences and control bytes
      "",
  };
  const struct {
    const char* text;
    int left;  // caret steps back from the end
  } starts[] = {{"", 0}, {"abcdefghijklmno", 0}, {"山山山山山山山", 5}, {"abcdefghijklmnop", 3}};
  for (const std::string& clip : clips) {
    const std::string kept = platform::TEdit::PasteEquivalent(clip, Field().MaxLength);
    // Of the text itself no more than a full field and one character; the refusals stay counted.
    const auto text = std::count_if(kept.begin(), kept.end(), [](char c) { return c != '\xFF'; });
    EXPECT_LE(text, 3 * (Field().MaxLength + 1)) << kept;
    EXPECT_EQ(kept.find("secret 2"), std::string::npos);
    for (const auto& start : starts) {
      SCOPED_TRACE(clip.substr(0, 40) + " into " + start.text);
      auto paste = [&](const std::string& text) {
        Open(start.text);
        for (int i = 0; i < start.left; ++i) os->PressKey(Key::Left, os->now);
        os->clipboard = text;
        os->PressKey(Key::Paste, os->now);
        Pump();
        return std::make_tuple(TextUtf8(), Field().Caret(), Field().Refusing());
      };
      EXPECT_EQ(paste(kept), paste(clip));
    }
  }
}

TEST_F(EditField, CompositionShowsInPlaceUntilCommitted) {
  Open("a");
  const int emptyish = BlackPixelsInField();
  platform::Event editing;
  editing.type = platform::Event::TextEditing;
  editing.text = "やま";
  os->QueueNow(editing);
  Pump();
  EXPECT_EQ(Field().Composition(), "やま");
  // Composed text is drawn but does not belong to Text() until it is committed.
  EXPECT_EQ(TextUtf8(), "a");
  EXPECT_GT(BlackPixelsInField(), emptyish + 20);
  os->Type("山", os->now);
  Pump();
  EXPECT_EQ(Field().Composition(), "");
  EXPECT_EQ(TextUtf8(), "a山");
  EXPECT_EQ(os->textRect[0], 50);
  EXPECT_EQ(os->textRect[1], 200);
}

// The caret stands where the input method puts it inside the composition.
TEST_F(EditField, CaretFollowsTheCompositionCursor) {
  auto caretColumn = [&](int cursor) {
    platform::Event editing;
    editing.type = platform::Event::TextEditing;
    editing.text = "やまだ";
    editing.cursor = cursor;
    os->QueueNow(editing);
    Pump();
    // The caret blinks: the column that differs between its two phases is where it is.
    os->now = 530 * 2000;
    Shown(0, 0);
    std::vector<TColor> on;
    for (int x = 50; x < 227; ++x) on.push_back(Shown(x, 212));
    // Moves on by one blink phase. The first column of row 212 that changes is the caret's left
    // edge; -1 means that none did.
    os->now += 530;
    for (int x = 50; x < 227; ++x) {
      if (Shown(x, 212) != on[x - 50]) return x;
    }
    return -1;
  };
  Open("a");
  // The cursor counts characters, not UTF-8 bytes: 1 is 21 pixels along and 3 is 63, the end of
  // やまだ.
  const int atStart = caretColumn(0), inside = caretColumn(1), atEnd = caretColumn(3);
  EXPECT_GT(atStart, 50);
  EXPECT_EQ(inside - atStart, 21);  // one full-width character of the fixed-pitch face
  EXPECT_EQ(atEnd - atStart, 63);
}

TEST_F(EditField, KeyPressSeesEachCharacterAndCanReplaceOrConsumeIt) {
  Open();
  std::vector<int> seen;
  Field().OnKeyPress = [&](platform::TObject*, char& k) {
    // A plain char may be signed, which would turn 0x8E into a negative number.
    seen.push_back(static_cast<unsigned char>(k));
    if (k == 'q' || k == 8) k = 0;
    if (k == 'u') k = 'U';
  };
  os->Type("aqu山", os->now);
  os->PressKey(Key::Backspace, os->now);
  os->PressKey(Key::Return, os->now);
  Pump();
  EXPECT_EQ(TextUtf8(), "aU山");
  // 山 is 0x8E 0x52 in code page 932, and the hook sees only its first byte, once. Zeroing k drops
  // q and also cancels the Backspace, so 山 stays.
  EXPECT_EQ(seen, (std::vector<int>{'a', 'q', 'u', 0x8E, 8, 13}));
}

TEST_F(EditField, HiddenOrDisabledFieldTakesNothing) {
  for (bool hide : {true, false}) {
    Open("n");
    if (hide) {
      Field().SetVisible(false);
    } else {
      Field().SetEnabled(false);
    }
    EXPECT_FALSE(Field().Focused());
    EXPECT_FALSE(os->textInput);
    os->Type("x", os->now);
    os->PressKey(Key::Backspace, os->now);
    Pump();
    EXPECT_EQ(TextUtf8(), "n");
  }
  // The loop's last pass left the field visible but disabled, and such a field cannot take the
  // focus.
  EXPECT_THROW(Field().SetFocus(), platform::Exception);
}

TEST_F(EditField, DrawnLimeWithBlackTextAboveThePictureOnlyWhileVisible) {
  Open();
  // The probes sit on both sides of the edges: the field covers x 50 to 226 and y 200 to 224.
  EXPECT_EQ(Shown(50, 200), platform::clLime);
  EXPECT_EQ(Shown(226, 224), platform::clLime);
  EXPECT_EQ(Shown(227, 224), platform::clBlack);
  EXPECT_EQ(Shown(226, 225), platform::clBlack);
  EXPECT_EQ(Shown(49, 200), platform::clBlack);
  const int empty = BlackPixelsInField();
  os->Type("WW", os->now);
  Pump();
  EXPECT_GT(BlackPixelsInField(), empty + 20);
  Field().SetVisible(false);
  EXPECT_EQ(Shown(100, 210), platform::clBlack);
}
