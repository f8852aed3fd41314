/*
 * Runs tables of good and bad input through the name check and the base64 functions, then makes
 * one fake replay, verifies it and damages it. Nothing is shared between the tests. The last one
 * guards the checker that other tests rely on: if it let edits through, their refusals would prove
 * nothing.
 */
#include "server/text.h"

#include <gtest/gtest.h>

#include "fake_replay.h"

namespace mikiwame::server {
namespace {

TEST(Names, SixteenBytesOfCodePage932WithoutControls) {
  struct Case {
    const char* in;
    const char* stored;  // nullptr: refused
  };
  // The sixteen half-width kana take 48 bytes in UTF-8 but 16 in code page 932, so they just fit.
  const Case cases[] = {
      {"", "dummy"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {"ABCDEFGHIJKLMNOPQ", nullptr},
      {"山田太郎山田太郎", "山田太郎山田太郎"},  // 8 kanji, 16 bytes
      {"山田太郎山田太郎A", nullptr},
      {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀ"},  // half-width kana: one byte each
      {"   ", "   "},                            // blanks stay, as in the game
      {"a\nb", nullptr},
      {"a\x7F", nullptr},
      {"a\xC2\x85", nullptr},         // C1 control
      {"\xF0\x9F\x98\x80", nullptr},  // no code page 932 form
      {"\xFF\xFE", nullptr},          // not UTF-8
      {"\xC0\xAF", nullptr},          // overlong
      {"ZAK教官", "ZAK教官"},
  };
  for (const Case& c : cases) {
    NameCheck r = CheckName(c.in);
    if (c.stored) {
      ASSERT_TRUE(r.name) << c.in << ": " << r.reason;
      EXPECT_EQ(*r.name, c.stored);
    } else {
      EXPECT_FALSE(r.name) << c.in;
      EXPECT_FALSE(r.reason.empty());
    }
  }
}

TEST(Base64, StrictAndBounded) {
  // Lengths 0 to 3 cover every kind of padding; the explicit length keeps the leading NUL in the
  // last string.
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xFF\x10", 3)}) {
    auto back = DecodeBase64(EncodeBase64(bytes), 16);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
  }
  const char* bad[] = {"YQ", "YQ=", "Y===", "YQ==YQ==", "Y Q==", "YQ=a", "@@@@"};
  for (const char* b : bad) EXPECT_FALSE(DecodeBase64(b, 16)) << b;
  // The limit is inclusive. 16 and 17 bytes both encode to 24 characters, so only the exact count
  // after decoding tells them apart.
  EXPECT_TRUE(DecodeBase64(EncodeBase64(std::string(16, 'x')), 16));
  EXPECT_FALSE(DecodeBase64(EncodeBase64(std::string(17, 'x')), 16));
}

TEST(FakeReplay, AnyEditIsRefused) {
  VerifiedGame g;
  g.difficulty = 2;
  g.seed = 77;
  g.score = 1230;
  g.stage = 12;
  g.answer_ms = {400, 500};
  std::string r = testing::MakeFakeReplay(g);
  Verification v = testing::VerifyFakeReplay(r);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.game.score, 1230);
  EXPECT_EQ(v.game.answer_ms, (std::vector<std::uint32_t>{400, 500}));
  r[r.find("1230")] = '9';
  EXPECT_FALSE(testing::VerifyFakeReplay(r).ok);
  EXPECT_FALSE(testing::VerifyFakeReplay("").ok);
}

}  // namespace
}  // namespace mikiwame::server
