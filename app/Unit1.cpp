#include "app/Unit1.h"

#include "app/program.h"
#include "resources/embedded.h"

using namespace platform;

namespace {
struct MainForm {
  TForm1* form = nullptr;
};
}  // namespace

TForm1*& Form1Slot() {
  return platform::Current().Of<MainForm>().form;
}

const platform::ContextGlobal<TForm1*, Form1Slot> Form1{};

TForm1::TForm1() : Image1(this), Edit1(this) {
  // What the form's design gives before FormCreate lays it out.
  SetCaption("見極王");
  SetColor(clBlack);
  SetBorderStyle(bsNone);
  SetIcon(resources::kMainIconWidth, resources::kMainIconHeight, resources::kMainIconRgba);

  Edit1.Width = 177;
  Edit1.Height = 25;
  Edit1.Color = clLime;
  Edit1.FontColor = clBlack;
  Edit1.FontPixels = 21;
  Edit1.FixedPitch = true;
  Edit1.MaxLength = kNameBytes;
  Edit1.SetVisible(false);
  Edit1.SetEnabled(false);

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  Image1.OnClick = [this](TObject* s) { Image1Click(s); };
  // The full-screen key does what the settings' toggle does, except during a long action.
  OnScreenKey = [this](TObject*) {
    if (scene != Scene::Busy) ToggleScreen();
  };
  Edit1.OnKeyPress = [this](TObject* s, char& k) { Edit1KeyPress(s, k); };
  OnInput = [this](TObject* s, const platform::Event& ev) {
    // Beside the game's own keys: 1 to 3 on a ranking page play a place's replay, and touch
    // nothing of the game elsewhere.
    if (HelpOrPauseInput(ev)) return;
    if (!WatchReplayKey(*this, ev)) FormInput(s, ev);
  };
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}
