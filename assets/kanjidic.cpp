/*
 * Unpacks a gzipped dictionary into one string and cuts it into entries by plain text search,
 * without an XML parser. Read loads the text and hands it to Parse, which isolates one character
 * element at a time and runs Each over it once per field; the callbacks fill the Entry. Parse
 * clears the output first, while a Read that fails before parsing leaves it as it was. No state is
 * kept between calls.
 */
#include "kanjidic.h"

#include <zlib.h>

#include <cstdlib>

namespace kanjidic {

namespace {

// The file is of one machine-written form: no CDATA, attributes in double quotes, the five
// predefined entities only.
std::string Unescape(const std::string& s) {
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // One pass, and replaced text is never looked at again: "&amp;lt;" becomes "&lt;", not "<".
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const auto& e : kEntities) {
        const std::string name = e.entity;
        if (s.compare(i, name.size(), name) == 0) {
          out += e.c;
          i += name.size();
          done = true;
          break;
        }
      }
    }
    // An ampersand that starts none of the five entities is copied as it stands.
    if (!done) out += s[i++];
  }
  return out;
}

// The lead byte tells how many bytes follow, and each of those adds six bits. E4 BA 9C: 4, then
// 0x13A, then 0x4E9C. Empty or cut-off text gives 0, which Parse takes as no character.
std::uint32_t FirstCodePoint(const std::string& s) {
  if (s.empty()) return 0;
  const unsigned char b = static_cast<unsigned char>(s[0]);
  const int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
  if (s.size() < static_cast<std::size_t>(n) + 1) return 0;
  std::uint32_t c = n == 0 ? b : b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) c = c << 6 | (static_cast<unsigned char>(s[k]) & 0x3F);
  return c;
}

// Calls f(openTag, text) for each element `name` in xml: openTag is the text between '<' and
// '>' of the opening tag.
template <typename F>
void Each(const std::string& xml, const std::string& name, F f) {
  // The opening tag is searched without its '>' so that tags with attributes are found too. The
  // check of the next character then keeps "reading" from matching <reading_meaning>.
  const std::string open = "<" + name, close = "</" + name + ">";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const char next = xml[at + open.size()];
    if (next != '>' && next != ' ') continue;
    const std::size_t gt = xml.find('>', at);
    // A find that starts at npos gives npos, so the test below also covers a tag that never ends.
    const std::size_t end = xml.find(close, gt);
    if (gt == std::string::npos || end == std::string::npos) return;
    f(xml.substr(at + 1, gt - at - 1), Unescape(xml.substr(gt + 1, end - gt - 1)));
  }
}

// A plain substring test: "m_lang" alone is true for a tag of whatever language.
bool HasAttribute(const std::string& tag, const std::string& attribute) {
  return tag.find(attribute) != std::string::npos;
}

}  // namespace

bool Parse(const std::string& xml, std::vector<Entry>& out, std::string& error) {
  out.clear();
  const std::string open = "<character>", close = "</character>";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    const std::size_t end = xml.find(close, at);
    if (end == std::string::npos) break;
    Entry e;
    // Searched within the one element: a tag absent from the rest of the file costs nothing.
    const std::string c = xml.substr(at, end - at);
    Each(c, "literal", [&](const std::string&, const std::string& t) {
      if (e.literal.empty()) e.literal = t;
    });
    Each(c, "grade",
         [&](const std::string&, const std::string& t) { e.grade = std::atoi(t.c_str()); });
    Each(c, "stroke_count", [&](const std::string&, const std::string& t) {
      if (e.strokes == 0) e.strokes = std::atoi(t.c_str());
    });
    Each(c, "freq",
         [&](const std::string&, const std::string& t) { e.freq = std::atoi(t.c_str()); });
    // Readings of other types match neither test and are dropped.
    Each(c, "reading", [&](const std::string& tag, const std::string& t) {
      if (HasAttribute(tag, "r_type=\"ja_on\"")) e.on.push_back(t);
      if (HasAttribute(tag, "r_type=\"ja_kun\"")) e.kun.push_back(t);
    });
    // A meaning without m_lang is English. The bare "m_lang" test must stay last: it catches the
    // languages not kept, and placed earlier it would drop French, Spanish and Portuguese as well.
    Each(c, "meaning", [&](const std::string& tag, const std::string& t) {
      int lang = kEnglish;
      if (HasAttribute(tag, "m_lang=\"fr\""))
        lang = kFrench;
      else if (HasAttribute(tag, "m_lang=\"es\""))
        lang = kSpanish;
      else if (HasAttribute(tag, "m_lang=\"pt\""))
        lang = kPortuguese;
      else if (HasAttribute(tag, "m_lang"))
        return;
      e.meanings[lang].push_back(t);
    });
    e.codePoint = FirstCodePoint(e.literal);
    if (e.codePoint != 0) out.push_back(std::move(e));
    // Resumes at the closing tag, which cannot match the opening one because of its slash.
    at = end;
  }
  if (out.empty()) {
    error = "no <character> element";
    return false;
  }
  return true;
}

bool Read(const std::string& gzPath, std::vector<Entry>& out, std::string& error) {
  gzFile f = gzopen(gzPath.c_str(), "rb");
  if (!f) {
    error = "cannot open " + gzPath;
    return false;
  }
  std::string xml;
  char buffer[1 << 16];
  int n;
  // The dictionary is about 15 MB unpacked; far more is not the dictionary.
  while ((n = gzread(f, buffer, sizeof buffer)) > 0 && xml.size() < (std::size_t{256} << 20)) {
    xml.append(buffer, static_cast<std::size_t>(n));
  }
  // gzread gives 0 at the end of the file and a negative count on an error, so only the latter
  // fails.
  const bool failed = n < 0;
  gzclose(f);
  if (failed) {
    error = "cannot read " + gzPath;
    return false;
  }
  if (!Parse(xml, out, error)) {
    error = gzPath + ": " + error;
    return false;
  }
  return true;
}

}  // namespace kanjidic
