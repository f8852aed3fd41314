// Texts of the game are byte strings in code page 932. They are converted to UTF-8 only to be
// drawn or shown; a byte that does not decode shows as U+FFFD and is never lost from the text.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using AnsiString = std::string;  // code page 932 bytes

// UTF-8 to code page 932. Throws EConvertError when a character has no code page 932 form.
AnsiString Sjis(const std::string& utf8);
// Same, but reports failure instead of throwing.
bool TrySjis(const std::string& utf8, AnsiString& out);
// Code page 932 to UTF-8; undecodable bytes become U+FFFD.
std::string ToUtf8(const AnsiString& cp932);
// Splits a code page 932 text into its characters (one or two bytes each).
int Cp932CharCount(const AnsiString& cp932);
// Byte length of the character that starts at s[i] (1 or 2).
int Cp932CharLen(const AnsiString& s, std::size_t i);

// Decimal text of a signed 32-bit number.
AnsiString IntToStr(std::int32_t v);
// Whole numbers: optional leading blanks, optional sign, then decimal digits or hexadecimal
// digits behind "$" or "0x", nothing after, value within 32 bits; false for anything else.
bool TryStrToInt(const AnsiString& s, std::int32_t& out);

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& utf8);

}  // namespace platform
