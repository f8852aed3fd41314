/*
 * Checks arbitrary bytes against rules for the data file, the tune length reader and the name
 * field. Each check returns an empty string when its rules held, and otherwise a sentence naming
 * the one that broke. The name check reads its bytes as a script of input events, tests the field
 * after each event, and at the end passes the entered names through the data file format.
 */
#include "checks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fake/fake_backend.h"
#include "menus/data_table.h"
#include "platform/form.h"
#include "platform/media_player.h"
#include "platform/text.h"

using platform::AnsiString;

namespace {

// Lists every differing field, not just the first, so that one message shows the whole damage.
std::string Differences(const DataTable& a, const DataTable& b) {
  std::string out;
  for (int d = 1; d <= 3; ++d) {
    for (int r = 0; r < 3; ++r) {
      const std::string at = " [" + std::to_string(d) + "][" + std::to_string(r) + "]";
      if (a.name[d][r] != b.name[d][r]) out += "name" + at + ";";
      if (a.score[d][r] != b.score[d][r]) out += "score" + at + ";";
      if (a.stage[d][r] != b.stage[d][r]) out += "stage" + at + ";";
    }
  }
  if (a.music != b.music) out += "music;";
  if (a.hasScreen != b.hasScreen || a.screen != b.screen) out += "screen;";
  return out;
}

// The decimal form of a 32-bit number, judged without the reader's own conversion.
bool IsPlainNumber(const std::string& s) {
  std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  const std::string digits = s.substr(i);
  // Ten digits are the most a 32-bit number needs, and the limit keeps stoll below from
  // overflowing.
  if (digits.empty() || digits.size() > 10) return false;
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  if (i == 1 && digits == "0") return false;
  const long long v = std::stoll(s);
  return v >= INT32_MIN && v <= INT32_MAX;
}

// 29 lines, each ended by CR LF and holding no other CR, LF or NUL; plain numbers for the
// scores; 0 or 1 for the two settings.
bool IsNormalForm(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return false;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() != 29) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The length is given because the set holds a NUL, at which a plain literal would end.
    if (lines[i].find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    const std::size_t n = i + 1;
    if (n >= 28 && lines[i] != "0" && lines[i] != "1") return false;
    if (n < 28 && n % 3 == 2 && !IsPlainNumber(lines[i])) return false;
  }
  return true;
}

}  // namespace

// A file in normal form must be accepted and come back byte for byte. Other bytes may be refused;
// if they are accepted, the table written from them must read back equal and be written the same
// again.
std::string CheckDataFile(const std::string& bytes) {
  DataTable table;
  const bool accepted = ParseDataTable(bytes, table);
  if (IsNormalForm(bytes)) {
    if (!accepted) return "a file in normal form was not accepted";
    if (FormatDataTable(table) != bytes)
      return "a file in normal form was not written back as it was";
  }
  if (!accepted) return "";
  // Without line 29 the screen is whatever the display allowed: either may be written.
  for (int screen : {0, 1}) {
    // A file that does hold the screen setting is tried with its own value only.
    if (table.hasScreen && screen != table.screen) continue;
    DataTable held = table;
    held.hasScreen = true;
    held.screen = screen;
    const std::string written = FormatDataTable(held);
    DataTable again;
    if (!ParseDataTable(written, again)) return "the written table does not read again";
    const std::string diff = Differences(held, again);
    if (!diff.empty()) return "the written table reads again differently: " + diff;
    if (FormatDataTable(again) != written)
      return "the written bytes are not written again as they were";
  }
  return "";
}

std::string CheckTuneLength(const std::string& bytes) {
  const std::uint32_t ms = platform::MidiFileLengthMs(bytes);
  // Bytes that do begin with the tag may give any length; for them the check is only that the
  // reader returns.
  if (bytes.compare(0, 4, "MThd") != 0 && ms != 0) return "a length for bytes that are no tune";
  return "";
}

namespace {

// Reads the script: each step is one byte that picks what happens, and for text its length
// byte and the text.
class Script {
 public:
  // Keeps a reference, so the bytes must outlive the script.
  explicit Script(const std::string& bytes) : b_(bytes) {}
  bool Done() const { return pos_ >= b_.size(); }
  // Gives 0 once the bytes run out, so a step cut short still has defined values.
  unsigned Byte() { return pos_ < b_.size() ? static_cast<unsigned char>(b_[pos_++]) : 0; }
  std::string Text() {
    const std::size_t n = std::min<std::size_t>(Byte() % 64, b_.size() - pos_);
    std::string t = b_.substr(pos_, n);
    pos_ += n;
    return t;
  }

 private:
  const std::string& b_;
  std::size_t pos_ = 0;
};

// Returns the first broken rule for the field's text and caret, or an empty string.
std::string FieldFault(const platform::TEdit& edit) {
  const AnsiString& text = edit.Text();
  const int caret = edit.Caret();
  if (caret < 0 || static_cast<std::size_t>(caret) > text.size())
    return "the caret is outside the text";
  // The caret may stand at 0 or after a whole character. With one two-byte character the
  // boundaries are 0 and 2, so a caret at 1 is refused.
  bool onBoundary = caret == 0;
  for (std::size_t i = 0; i < text.size(); i += platform::Cp932CharLen(text, i)) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return "a control byte in the text";
    if (i + platform::Cp932CharLen(text, i) == static_cast<std::size_t>(caret)) onBoundary = true;
  }
  if (!onBoundary) return "the caret splits a character";
  const std::string utf8 = platform::ToUtf8(text);
  // The UTF-8 form of U+FFFD, the character that stands in for undecodable bytes.
  if (utf8.find("\xEF\xBF\xBD") != std::string::npos)
    return "the text holds bytes that do not decode";
  AnsiString back;
  if (!platform::TrySjis(utf8, back) || back != text)
    return "the text does not read back to the same bytes";
  if (edit.MaxLength > 0 && text.size() > static_cast<std::size_t>(edit.MaxLength))
    return "the text is longer than the field allows";
  return "";
}

}  // namespace

std::string CheckNameField(const std::string& bytes) {
  // Installed before the form and the field are made; the script sets its clock and clipboard
  // directly.
  fake::FakeBackend& os = fake::InstallFake();
  platform::TForm form;
  platform::TEdit edit(&form);
  edit.MaxLength = 16;
  std::vector<AnsiString> entered;
  // As the ranking's field: Return enters the name and is consumed.
  edit.OnKeyPress = [&](platform::TObject*, char& key) {
    if (key == 13) entered.push_back(edit.Text()), key = 0;
  };
  edit.SetFocus();

  static const platform::Key kKeys[] = {
      platform::Key::Return, platform::Key::Escape, platform::Key::Backspace,
      platform::Key::Delete, platform::Key::Left,   platform::Key::Right,
      platform::Key::Home,   platform::Key::End,    platform::Key::Paste};
  Script script(bytes);
  while (!script.Done()) {
    platform::Event ev;
    const unsigned step = script.Byte();
    switch (step % 6) {
      case 0:
      case 1:
        ev.type = platform::Event::TextInput;
        ev.text = script.Text();
        break;
      case 2:
        ev.type = platform::Event::TextEditing;
        ev.text = script.Text();
        ev.cursor = static_cast<int>(script.Byte() % 32);
        break;
      case 3:
      case 4:
        ev.type = platform::Event::KeyDown;
        // The remainder by 6 has chosen the kind of step, so the quotient picks the key: 27 leaves
        // 3, a key press, and 27 / 6 = 4 picks Left.
        ev.key = kKeys[(step / 6) % (sizeof kKeys / sizeof kKeys[0])];
        break;
      default:
        os.clipboard = script.Text();
        // Only fills the clipboard for a later Paste; no event is sent, so there is nothing to
        // check.
        continue;
    }
    os.now += 7;
    edit.HandleEvent(ev);
    // Checked after every event, so that a fault is reported at the step that caused it and not
    // hidden by later ones.
    const std::string fault = FieldFault(edit);
    if (!fault.empty()) return fault;
  }

  // Every entered name goes through the file unchanged.
  for (const AnsiString& name : entered) {
    DataTable table;
    table.name[1][0] = name;
    DataTable again;
    if (!ParseDataTable(FormatDataTable(table), again) || again.name[1][0] != name)
      return "an entered name does not survive the file";
  }
  return "";
}
