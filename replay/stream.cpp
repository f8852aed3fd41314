/*
 * Packs the platform's answers into a byte stream and reads them back in the same order.
 * StreamWriter and StreamReader both remember the last tick, pointer place and window frame, so a
 * record can say just that nothing changed; a reader must therefore go through the records from
 * the start, and both sides must handle the fields in the same order. The typed reads check the
 * call through Head, and the first fault keeps its reason and makes later reads fail. Skip,
 * PeekCall and SplitRecords walk the stream through those same typed reads.
 */
#include "replay/stream.h"

namespace replay {

namespace {

// Longest tick step a record may hold: a larger one means the counter went backwards.
constexpr std::uint32_t kMaxTickStep = 0x7FFFFFFFu;
// Steps of 0 to 14 fit in the first byte; 15 says that the rest of the step follows as a number.
constexpr std::uint8_t kLongTick = 15;
constexpr std::int64_t kMaxValue = std::int64_t{1} << 40;

// Tells which fields follow an event's type and mask. kRepeat has none: the bit is the value.
enum EventField : std::uint8_t {
  kPoint = 1,
  kButton = 2,
  kClicks = 4,
  kKey = 8,
  kText = 16,
  kCaret = 32,
  kRepeat = 64,
  kPad = 128,
};

// `small` must stay below 16 or it would spill into the call's bits. Frame is call 4, so Frame
// with 1 gives 0x41.
std::uint8_t Head(Call c, std::uint8_t small) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 4 | small);
}

// How many signed numbers follow the first byte of a record read by Values; the calls answered by
// the small value alone have 0. Skip's array holds three, so a larger count here needs a larger
// array there.
int ValueCount(Call c) {
  switch (c) {
    case Call::ScreenSize:
      return 2;
    case Call::CurrentMode:
      return 3;
    case Call::BitsPerPixel:
    case Call::Calendar:
    case Call::MidiLength:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

const char* CallName(Call c) {
  // In the order of Call, whose value is the index; the mask keeps it inside the 16 entries.
  static const char* const names[] = {
      "tick",         "event",          "mouse input",     "pointer",
      "window frame", "clipboard",      "screen size",     "colour depth",
      "display mode", "display switch", "display restore", "calendar",
      "tune open",    "tune state",     "tune end",        "tune length"};
  return names[static_cast<int>(c) & 15];
}

void StreamWriter::Ticks(std::uint32_t t) {
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32. A
  // counter that went back by one gives 0xFFFFFFFF, which StreamReader::Ticks refuses.
  std::uint32_t d = t - lastTick_;
  lastTick_ = t;
  if (d < kLongTick) {
    w_.U8(Head(Call::Ticks, static_cast<std::uint8_t>(d)));
  } else {
    w_.U8(Head(Call::Ticks, kLongTick));
    // A step of 33 becomes the byte 0x0F, then 18.
    w_.Var(d - kLongTick);
  }
}

void StreamWriter::Event(Call c, const platform::Event* ev) {
  w_.U8(Head(c, ev ? 1 : 0));
  if (!ev) return;
  // The reader starts from a fresh platform::Event, so a field may be left out only when it holds
  // that type's default.
  std::uint8_t mask = 0;
  if (ev->x || ev->y) mask |= kPoint;
  if (ev->button) mask |= kButton;
  if (ev->clicks != 1) mask |= kClicks;
  if (ev->key != platform::Key::Unknown) mask |= kKey;
  if (!ev->text.empty()) mask |= kText;
  if (ev->cursor) mask |= kCaret;
  if (ev->repeat) mask |= kRepeat;
  if (ev->pad != platform::PadButton::None || ev->axis != platform::PadAxis::None || ev->value ||
      ev->device) {
    mask |= kPad;
  }
  w_.U8(static_cast<std::uint8_t>(ev->type));
  w_.U8(mask);
  if (mask & kPoint) w_.SVar(ev->x), w_.SVar(ev->y);
  if (mask & kButton) w_.SVar(ev->button);
  if (mask & kClicks) w_.SVar(ev->clicks);
  if (mask & kKey) w_.Var(static_cast<std::uint64_t>(ev->key));
  if (mask & kText) w_.Bytes(ev->text.substr(0, kMaxEventText));
  if (mask & kCaret) w_.SVar(ev->cursor);
  if (mask & kPad) {
    w_.Var(static_cast<std::uint64_t>(ev->pad));
    w_.Var(static_cast<std::uint64_t>(ev->axis));
    w_.SVar(ev->value);
    w_.SVar(ev->device);
  }
}

// The small value is 0 when not `in`, 1 for the place last written, 2 when new coordinates follow.
// A call with `in` false drops x and y but keeps the remembered place, so a return to it takes one
// byte.
void StreamWriter::Cursor(bool in, int x, int y) {
  if (!in) {
    w_.U8(Head(Call::Cursor, 0));
  } else if (cursorKnown_ && x == cursorX_ && y == cursorY_) {
    w_.U8(Head(Call::Cursor, 1));
  } else {
    w_.U8(Head(Call::Cursor, 2));
    w_.SVar(x), w_.SVar(y);
    cursorKnown_ = true, cursorX_ = x, cursorY_ = y;
  }
}

void StreamWriter::Frame(int l, int t, int r, int b) {
  // frameKnown_ makes the first frame go out in full, even four zeros, which would equal the
  // starting frame_.
  if (frameKnown_ && l == frame_[0] && t == frame_[1] && r == frame_[2] && b == frame_[3]) {
    w_.U8(Head(Call::Frame, 0));
    return;
  }
  w_.U8(Head(Call::Frame, 1));
  w_.SVar(l), w_.SVar(t), w_.SVar(r), w_.SVar(b);
  frameKnown_ = true, frame_[0] = l, frame_[1] = t, frame_[2] = r, frame_[3] = b;
}

void StreamWriter::Clipboard(const std::string& text) {
  w_.U8(Head(Call::Clipboard, 0));
  w_.Bytes(text.substr(0, kMaxClipboard));
}

void StreamWriter::Values(Call c, std::uint8_t small, std::initializer_list<std::int64_t> values) {
  w_.U8(Head(c, small));
  for (std::int64_t v : values) w_.SVar(v);
}

bool StreamReader::Head(Call c, std::uint8_t& small) {
  std::uint8_t b = 0;
  if (failed()) return false;
  if (!r_.U8(b)) return Fail("the input ends before the game does"), false;
  Call got = static_cast<Call>(b >> 4);
  if (got != c) {
    return Fail(std::string("input out of order: a ") + CallName(got) + " where the game reads a " +
                CallName(c)),
           false;
  }
  small = b & 15;
  return true;
}

bool StreamReader::Skip(Call& c) {
  if (failed() || r_.left() == 0) return false;
  // Looks at the call on a copy, as the typed read below takes the first byte itself.
  ByteReader look = r_;
  std::uint8_t b = 0;
  look.U8(b);
  c = static_cast<Call>(b >> 4);
  std::uint32_t t;
  bool got, in;
  platform::Event ev;
  int x, y, z, w;
  std::string text;
  std::uint8_t small;
  std::int64_t values[3];
  switch (c) {
    case Call::Ticks:
      return Ticks(t);
    case Call::Poll:
    case Call::TakeMouse:
      return Event(c, got, ev);
    case Call::Cursor:
      return Cursor(in, x, y);
    case Call::Frame:
      return Frame(x, y, z, w);
    case Call::Clipboard:
      return Clipboard(text);
    default:
      return Values(c, small, values, ValueCount(c));
  }
}

bool StreamReader::PeekCall(std::size_t ahead, Call& c) const {
  // Skipping on a copy leaves this reader's position, remembered values and fault state as they
  // were. A false result may still have changed `c`.
  StreamReader copy = *this;
  for (std::size_t i = 0; i < ahead; ++i) {
    if (!copy.Skip(c)) return false;
  }
  if (copy.failed() || copy.r_.left() == 0) return false;
  ByteReader look = copy.r_;
  std::uint8_t b = 0;
  look.U8(b);
  c = static_cast<Call>(b >> 4);
  return true;
}

std::vector<RecordSpan> SplitRecords(const std::string& stream) {
  std::vector<RecordSpan> spans;
  // Any first tick would do: the steps alone are checked, and they don't depend on it.
  StreamReader r(stream, 0);
  for (;;) {
    const std::size_t begin = r.position();
    Call c;
    if (!r.Skip(c)) break;
    spans.push_back({begin, r.position(), c});
  }
  return spans;
}

bool StreamReader::Ticks(std::uint32_t& t) {
  std::uint8_t small = 0;
  if (!Head(Call::Ticks, small)) return false;
  std::uint64_t d = small;
  if (small == kLongTick) {
    std::uint64_t more = 0;
    if (!r_.Var(more, kMaxValue)) return Malformed();
    d += more;
  }
  if (d > kMaxTickStep) return Fail("ticks run backwards"), false;
  tick_ += static_cast<std::uint32_t>(d);
  // 64 bits wide, so it goes on counting where tick_ wraps.
  elapsed_ += d;
  t = tick_;
  return true;
}

bool StreamReader::Event(Call c, bool& got, platform::Event& ev) {
  std::uint8_t small = 0;
  if (!Head(c, small)) return false;
  if (small > 1) return Malformed();
  got = small == 1;
  if (!got) return true;
  ev = platform::Event();
  std::uint8_t type = 0, mask = 0;
  r_.U8(type);
  r_.U8(mask);
  if (type == platform::Event::None || type > platform::Event::PadRemoved) return Malformed();
  ev.type = static_cast<platform::Event::Type>(type);
  std::uint64_t u = 0;
  if (mask & kPoint) r_.SVar32(ev.x, kMaxCoordinate), r_.SVar32(ev.y, kMaxCoordinate);
  if (mask & kButton) r_.SVar32(ev.button, 16);
  if (mask & kClicks) r_.SVar32(ev.clicks, 255);
  if ((mask & kKey) && r_.Var(u, static_cast<std::uint64_t>(platform::kLastKey))) {
    ev.key = static_cast<platform::Key>(u);
  }
  if (mask & kText) r_.Bytes(ev.text, kMaxEventText);
  if (mask & kCaret) r_.SVar32(ev.cursor, static_cast<std::int32_t>(kMaxEventText));
  ev.repeat = mask & kRepeat;
  if (mask & kPad) {
    if (r_.Var(u, static_cast<std::uint64_t>(platform::PadButton::Right))) {
      ev.pad = static_cast<platform::PadButton>(u);
    }
    if (r_.Var(u, static_cast<std::uint64_t>(platform::PadAxis::LeftY))) {
      ev.axis = static_cast<platform::PadAxis>(u);
    }
    r_.SVar32(ev.value, 32768);
    r_.SVar32(ev.device, 1 << 16);
  }
  // One test for all the reads above; it relies on r_ staying failed after a bad one.
  return r_.ok() || Malformed();
}

bool StreamReader::Cursor(bool& in, int& x, int& y) {
  std::uint8_t small = 0;
  if (!Head(Call::Cursor, small)) return false;
  in = small != 0;
  if (small == 1) {
    if (!cursorKnown_) return Malformed();
  } else if (small == 2) {
    if (!r_.SVar32(cursorX_, kMaxCoordinate) || !r_.SVar32(cursorY_, kMaxCoordinate)) {
      return Malformed();
    }
    cursorKnown_ = true;
  } else if (small != 0) {
    return Malformed();
  }
  // With `in` false the caller gets the last place read, or 0, 0 before any.
  x = cursorX_, y = cursorY_;
  return true;
}

bool StreamReader::Frame(int& l, int& t, int& r, int& b) {
  std::uint8_t small = 0;
  if (!Head(Call::Frame, small)) return false;
  if (small == 1) {
    for (int& v : frame_) r_.SVar32(v, kMaxCoordinate);
    if (!r_.ok()) return Malformed();
    frameKnown_ = true;
  } else if (small != 0 || !frameKnown_) {
    return Malformed();
  }
  l = frame_[0], t = frame_[1], r = frame_[2], b = frame_[3];
  return true;
}

bool StreamReader::Clipboard(std::string& text) {
  std::uint8_t small = 0;
  if (!Head(Call::Clipboard, small)) return false;
  return (small == 0 && r_.Bytes(text, kMaxClipboard)) || Malformed();
}

bool StreamReader::Values(Call c, std::uint8_t& small, std::int64_t* values, int n) {
  if (!Head(c, small)) return false;
  // `n` must match the call exactly: with fewer, the next record would be read from the middle of
  // this one.
  if (n != ValueCount(c)) return Malformed();
  for (int i = 0; i < n; ++i) {
    if (!r_.SVar(values[i]) || values[i] < -kMaxValue || values[i] > kMaxValue) {
      return Malformed();
    }
  }
  return true;
}

}  // namespace replay
