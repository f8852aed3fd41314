// The help scene and the pause: scenes of our own beside the game's. The help lists the
// controls of the device in use; a paused game stands its clock and tune still and hides the
// grid, so a pause cannot be used to search.
#include "app/Unit1.h"
#include "app/program.h"

using namespace platform;

namespace {

bool IsHelpKey(const Event& ev) {
  return ev.type == Event::KeyDown && !ev.repeat && (ev.key == Key::F1 || ev.key == Key::Question);
}

bool IsPress(const Event& ev) {
  return (ev.type == Event::KeyDown && !ev.repeat) || ev.type == Event::PadDown;
}

// The scenes a player can stand in and press a key; the name field keeps its keys, and long
// actions take none.
bool IsRankingPage(Scene s) {
  return SceneRowOf(s).ranking != 0;
}

// The keys a pad stands in for: W on the title and in the world ranking, 1 to 3 on a ranking
// page.
Key PadKey(Scene s, PadButton b) {
  if (s == Scene::Title && b == PadButton::Y) return Key::W;
  if (s == Scene::World && b == PadButton::X) return Key::W;      // taking part on or off
  if (s == Scene::World && b == PadButton::Y) return Key::S;      // the setup
  if (s == Scene::World && b == PadButton::Start) return Key::P;  // the board's period
  if (!IsRankingPage(s)) return Key::Unknown;
  return b == PadButton::X               ? Key::Digit1
         : b == PadButton::Y             ? Key::Digit2
         : b == PadButton::RightShoulder ? Key::Digit3
                                         : Key::Unknown;
}

bool HelpReachable(Scene s) {
  return s != Scene::None && s != Scene::Busy && !IsRankIn(s) && s != Scene::Help &&
         s != Scene::Paused;
}

const char* const kKeyLines[] = {
    "矢印キー　選ぶ・動かす",
    "Home End PageUp PageDown　盤の端へ",
    "Enter / Space / Z　決める・答える",
    "Esc　戻る",
    "P　ゲームを一時停止、世界ランキングで期間（全期間・今日・今週）",
    "1 2 3　ランキング画面でその順位のリプレイ",
    "W　タイトル画面から世界ランキング、そこで参加のオン/オフ",
    "S　世界ランキングで設定（参加・アドレス・名前）",
    "D　タイトル画面から毎日の問題、世界ランキングでその表",
    "F11 / Alt+Enter　全画面とウィンドウ",
    "F1 / ?　このヘルプ",
};
const char* const kPadLines[] = {
    "十字キー / スティック　選ぶ・動かす",
    "LB RB　盤の左端・右端へ",
    "A　決める・答える　　B　戻る",
    "Start　ゲームを一時停止",
    "X Y RB　ランキング画面で 1・2・3 位のリプレイ",
    "Y　タイトル画面から世界ランキング　X　そこで参加のオン/オフ",
    "Y　世界ランキングで設定（参加・アドレス・名前）",
    "Start　世界ランキングで期間（全期間・今日・今週）",
    "Back　このヘルプ",
};

// A heading, the controls of the device in use, and a footer naming F1.
void DrawControlsScreen(TForm1& f, TCanvas& c, TColor headingColor, const char* heading,
                        const char* footer) {
  c.Brush.Style = bsClear;
  c.Font.Color = headingColor;
  c.Font.Size = 32;
  c.TextOut(0, 0, Sjis(heading));
  c.Font.Color = clWhite;
  c.Font.Size = 16;
  int y = 70;
  if (f.nav.lastFromPad) {
    for (const char* line : kPadLines) c.TextOut(60, y, Sjis(line)), y += 30;
  } else {
    for (const char* line : kKeyLines) c.TextOut(60, y, Sjis(line)), y += 30;
  }
  c.Font.Size = 12;
  c.TextOut(20, 452, Sjis(footer));
}

}  // namespace

bool TForm1::HelpOrPauseInput(const Event& ev) {
  // A field of the world setup keeps the pad for its keyboard.
  if (scene == Scene::World && world.field >= 0) return false;
  const bool padBack = ev.type == Event::PadDown && ev.pad == PadButton::Back;
  if (scene == Scene::Help) {
    if (IsPress(ev)) LeaveHelp();
    return IsPress(ev) || ev.type == Event::PadUp;
  }
  if (scene == Scene::Paused) {
    if (IsPress(ev)) ResumePlay();
    return IsPress(ev) || ev.type == Event::PadUp;
  }
  if (scene == Scene::Play) {
    const bool pause = (ev.type == Event::KeyDown && !ev.repeat && ev.key == Key::P) ||
                       (ev.type == Event::PadDown && ev.pad == PadButton::Start) || IsHelpKey(ev) ||
                       padBack;
    if (pause) {
      nav.lastFromPad = ev.type == Event::PadDown;  // the controls listed are the device's
      PausePlay();
    }
    return pause;
  }
  if ((IsHelpKey(ev) || padBack) && HelpReachable(scene)) {
    nav.lastFromPad = padBack;
    helpPause.back = scene;
    scene = Scene::Help;
    return true;
  }
  if (ev.type == Event::PadDown) {
    Event key;
    key.type = Event::KeyDown;
    key.key = PadKey(scene, ev.pad);
    if (key.key == Key::Unknown) return false;
    if (!WatchReplayKey(*this, key)) FormInput(this, key);
    return true;
  }
  return false;
}

void TForm1::LeaveHelp() {
  scene = helpPause.back;
}

void TForm1::PausePlay() {
  helpPause.pausedAt = GetTickCount();
  helpPause.music =
      musicOn != 0 && MediaPlayer1.DeviceID() != 0 && MediaPlayer1.Mode() == platform::mpPlaying;
  if (helpPause.music) MediaPlayer1.Stop();
  scene = Scene::Paused;
}

void TForm1::ResumePlay() {
  // The seconds still to come start again from where they stood.
  play.nextSecondTick += GetTickCount() - helpPause.pausedAt;
  if (helpPause.music) MediaPlayer1.Play();
  scene = Scene::Play;
}

void TForm1::DrawHelp() {
  DrawControlsScreen(*this, backBuffer->Canvas(), clAqua, "操作のしかた",
                     "F1 ヘルプ　何かキーかクリックで戻る");
}

void TForm1::DrawPaused() {
  // The grid stays hidden while the clock stands still.
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBlack;
  c.FillRect({0, 0, geometry::kPictureWidth, geometry::kPictureHeight});
  DrawControlsScreen(*this, c, clYellow, "一時停止中", "F1 ヘルプ　何かキーかクリックで再開");
}
