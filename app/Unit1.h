// The main form: all game state and every routine of the game. Its member functions are
// defined in the folder of the subsystem that owns them (app, display, game, menus).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/background.h"
#include "app/scenes.h"
#include "app/world_panel.h"
#include "game/geometry.h"
#include "game/play_state.h"
#include "menus/ranking_table.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/form.h"
#include "platform/media_player.h"
#include "platform/system.h"
#include "platform/text.h"

namespace learn {
struct Library;
struct PracticeRecord;
struct DailyRecord;
struct StageReview;
struct Drill;
}  // namespace learn

using platform::AnsiString;
using platform::TBitmap;
using platform::TCloseAction;
using platform::TObject;

class TForm1 : public platform::TForm {
 public:
  TForm1();
  ~TForm1() override;

  // The name field's limit, in code page 932 bytes.
  static constexpr int kNameBytes = 16;

  // Components.
  platform::TImage Image1;
  platform::TMediaPlayer MediaPlayer1;
  platform::TEdit Edit1;

  PlayState play;
  RankingTable ranking;

  AnsiString baseDir;  // folder of the pictures and tunes, with trailing separator

  BackgroundScroll bg;

  Scene scene = Scene::None;
  std::int32_t hoverItem = 0;
  std::int32_t musicOn = 0;
  std::int32_t fullScreen = 0;
  platform::TMsg drainMsg;  // scratch for the mouse input a new stage discards

  // Set once the ranking in memory came from the file or its defaults; until then a close
  // must not replace the stored file.
  bool dataFileRead = false;

  // Event handlers.
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  void Image1Click(TObject* Sender);
  void Edit1KeyPress(TObject* Sender, char& Key);

  // Frame loop and background (app/frame_loop.cpp).
  void AppIdle(TObject* Sender, bool& Done);
  void ScrollBackground();
  void PresentFrame();
  void WaitFrame(std::uint32_t deadline);
  // After an error stopped a long action, leaves the busy scene for one that takes input.
  void LeaveBusyScene();

  // Window layouts (display/layout.cpp).
  void ApplyFullScreenLayout();
  void ApplyWindowedLayout();
  // Switches the display and lays the window out full screen; on a refusal, the window.
  // Leaves fullScreen at what the screen now shows.
  void FullScreenIfPossible();
  // The settings' screen toggle: full screen when fullScreen is 1, else the window.
  void ToggleScreen();

  // Stage sets, play and transitions (game/).
  void LoadStageSet(int d);
  void DrawPlay();
  void StartStage();
  void PlayClick();
  void CloseDoors(int d);
  void ShowGameOver();
  void ShowClear();

  // Title, settings, ranking and the file (menus/).
  void DrawTitle();
  void DrawSettings();
  void TitleClick();
  void SettingsClick();
  void EnterRanking();
  void DrawRankIn();
  void DrawRanking(int d);
  void ResetRanking();
  void ReadDataFile();
  void WriteDataFile();
  // The table as the file holds it.
  std::string DataFileText() const;
  // The table a reset is about to replace, kept as "pekoto.dat.before-reset".
  void KeepTableBeforeReset();

  // Keyboard and game-controller play (app/keyboard_nav.cpp, app/pad_keyboard.cpp). They move
  // the same highlight as the pointer and act through Image1Click.
  using NavCommand = ::NavCommand;
  void FormInput(TObject* Sender, const platform::Event& ev);
  // Before each frame: the pad's held direction repeats, a new stage or scene drops the
  // highlight the keys left, the on-screen keyboard opens for a pad player's name.
  void NavFrame();
  void RunNavCommand(NavCommand c);
  // Notices a new scene or stage since the last look; true when there is one.
  bool SyncNav();
  // A direction or action of the pad: to the on-screen keyboard while it is open.
  void PadStep(NavCommand c);
  void MoveHighlight(NavCommand c);
  void PadInput(const platform::Event& ev);
  void PadKeyboardCommand(NavCommand c);
  void PadKeyboardPress();
  void PadKeyboardOk();
  void PadKeyboardSpace();
  void PadKeyboardNextPage();
  void DrawPadKeyboard();

  // The world ranking's scene (app/world_scene.cpp), beside the game's own.
  // A key of the world ranking (W, 1 to 3, D, P) in the title or its scene; true when taken.
  bool WorldKey(platform::Key k);
  void EnterWorld();
  // Another board or period: asked for, the highlight at its top.
  void ShowWorldBoard(int board, WorldPeriod period);
  void DrawWorld();
  void WorldCommand(NavCommand c);
  // The setup, a part of the world scene: the switch, the address and the name. A field is
  // typed in the name field's box, moved here for the time, under the same rules.
  void WorldSetupCommand(NavCommand c);
  void DrawWorldSetup();
  void OpenWorldField(int row);
  void CloseWorldField();
  void WorldFieldKey(char& key);
  // The name field or a field of the world setup takes the typing and the on-screen keyboard.
  bool InTextEntry() const;
  // The help scene and the pause (app/help_pause.cpp), beside the game's own scenes.
  // F1 or ? (the pad's Back) shows the help from a scene that takes input; P (the pad's Start)
  // or F1 in play pauses. True when the event was theirs.
  bool HelpOrPauseInput(const platform::Event& ev);
  void DrawHelp();
  void LeaveHelp();
  void DrawPaused();
  void PausePlay();
  void ResumePlay();
  struct HelpPause {
    Scene back = Scene::Title;   // where the help returns to
    std::uint32_t pausedAt = 0;  // the tick the clock stood still at
    bool music = false;          // the tune was playing and goes on at the resume
  } helpPause;
  struct WorldNav {
    int difficulty = 1;  // or kWorldDailyBoard
    WorldPeriod period = WorldPeriod::All;
    int selected = 0;  // row of the highlight
    std::string note;  // a line for the player (UTF-8), e.g. why a replay did not play
    int setup = -1;    // the setup's chosen row, or -1 while the ranking shows
    int field = -1;    // the setup's row being typed, or -1
    // The name field's place and limit while a field of the setup borrows it.
    struct {
      int left = 0, top = 0, width = 0, maxLength = 0;
    } nameField;
  } world;
  // Practice (app/practice_scene.cpp), beside the game: 25 look-alike pairs of one level,
  // reached by L (or the pad's X) on the title. Its games keep play.difficulty at 0, so the
  // ranking and pekoto.dat never see them.
  bool PracticeKey(platform::Key k);
  void EnterPractice();
  void DrawPractice();
  void PracticeClick();
  void PracticeCommand(NavCommand c);
  // Arms the practice game after the doors: its 25 pairs, difficulty 0.
  void ArmPractice();
  bool InPracticeGame() const { return practice.playing && play.difficulty == 0; }
  // In place of the ranking at a practice game's end.
  void EndPractice();
  void DrawPracticeEnd();
  // With the clock off, a practice game's stage puts its next second out of reach.
  void HoldPracticeClock();
  // The learners' data from baseDir, read once; null when it cannot be (practice.note says).
  const learn::Library* PracticeLibrary();
  // practice.conf: read once (a damaged one is kept aside at the first write), written whole.
  void LoadPracticeRecord();
  void SavePracticeRecord();
  // Reads one of the learners' files, once (read says so), through parse. True when the file
  // is there and parse refuses it: then damaged is set, so that the first save keeps it aside,
  // and the reason goes to standard error.
  bool LoadLearnerFile(const char* name, std::size_t limit, bool& read, bool& damaged,
                       const std::function<bool(const std::string&, std::string&)>& parse);
  // Replaces one of the learners' files whole; one found damaged is first kept beside it as
  // NAME.damaged (and stays in place when that copy fails). Failures go to standard error.
  void SaveLearnerFile(const char* name, std::size_t limit, bool& damaged, const std::string& text);
  // The day matters to the day's set (level 10) only.
  std::string PracticeIdentityText(int level, std::int32_t day);
  // The day's set (app/daily_scene.cpp), practice's "level" 10: D on the title opens it on
  // today; Up and Down choose a past day, played from the archive.
  void EnterDaily();
  void ChooseDay(std::int32_t day);
  bool DailyKey(platform::Key k);
  void EndDaily();
  // The game under way is today's first of the day's set: the one daily.tsv keeps, and the only
  // one the world ranking's day board sees (never an archive day or a second play).
  bool FirstPlayOfToday() const;
  void DrawDaily();
  // The day's number in the heading of both scenes; the canvas left at the body's font.
  platform::TCanvas& DrawDailyHeading();
  void DrawDailyEnd();
  void LoadDailyRecord();
  std::shared_ptr<learn::DailyRecord> dailyRecord;
  struct DailyNav {
    std::int32_t today = 0;  // on Japan's clock, read when the day's set was opened
    bool recordRead = false;
    bool recordDamaged = false;
    bool kept = false;  // the game just ended was its day's first, on its day
    std::string share;  // UTF-8, after a day's game
    std::string note;   // UTF-8, e.g. where the share text went
  } daily;
  struct PracticeNav {
    std::int32_t day = 0;  // the day of the day's set, when level is 10
    int level = 1;
    bool clockOff = false;
    bool playing = false;  // a practice game is armed and not yet ended
    bool newBest = false;
    int heldStage = 0;  // the stage whose clock is held
    bool recordRead = false;
    bool recordDamaged = false;
    std::string note;  // UTF-8, a line for the player
  } practice;
  std::shared_ptr<learn::PracticeRecord> practiceRecord;
  std::shared_ptr<learn::Library> practiceLibrary;
  std::string practiceLibraryError;
  // The last game's review (app/review_scene.cpp): R or the pad's Y after its ranking shows
  // each stage's pair, found or not and the seconds it took, and a chosen pair large with
  // where they differ marked, each glyph's readings and meanings.
  // Each Play frame: when the stage's grid first showed, and its last frame.
  void NoteReviewFrame();
  // At a game's end, before its ranking (or practice's end).
  void KeepReview();
  bool ReviewKey(platform::Key k);
  void EnterReview();
  void DrawReview();
  void ReviewCommand(NavCommand c);
  struct ReviewNav {
    std::uint32_t frameTick = 0;                  // the tick the frame loop read for this frame
    std::uint32_t frames = 0, lastPlayFrame = 0;  // a game's Play frames follow each other
    int stageSeen = 0;
    std::uint32_t shownAt[geometry::kStages + 1] = {};
    std::uint32_t lastFrameAt[geometry::kStages + 1] = {};
    int selected = 0;
    Scene from = Scene::Title;
  } review;
  std::shared_ptr<std::vector<learn::StageReview>> reviewStages;
  // Off for a watched replay, which leaves practice.conf and drill.tsv as they are.
  bool writesLearnerFiles = true;
  // The drill list (drill.tsv beside pekoto.dat), read at the first game's end.
  std::shared_ptr<learn::Drill> drill;
  bool drillRead = false, drillDamaged = false;
  void LoadDrill();
  void SaveDrill();
  // In the review: E writes this game's pairs, D the drill list, as flash cards.
  void ExportCards(bool drillList);
  std::string reviewNote;  // UTF-8
  struct NavState {
    Scene scene = Scene::None;          // scene the held highlight belongs to
    int stage = 0;                      // stage the grid position belongs to
    bool freshStage = true;             // no key moved in this stage yet
    int cell = 0;                       // grid position of the keys
    bool lastFromPad = false;           // the last input came from a pad
    NavCommand held = NavCommand::Act;  // pad direction held (Act: none)
    bool holding = false;
    std::uint32_t nextRepeat = 0;
    int stickX = 0, stickY = 0;  // stick direction, -1, 0 or 1 per axis
    bool dpad = false;           // the held direction comes from the d-pad
    // On-screen keyboard for the name field.
    bool oskDecided = false;  // this name entry chose already whether it is shown
    bool oskOpen = false;
    int oskPage = 0, oskRow = 0, oskColumn = 0;
  } nav;

  // Helpers of game/.
  // The stage sets and the play rules as text: a replay carries their hash, so one played
  // under other sets or rules is refused instead of misplayed.
  static std::string StageSetsText();
  static std::string PlayRulesText();
  // Where the pointer stands to point at a grid cell.
  platform::TPoint CellPoint(int cell) const;
  // Grey play field, then a clear brush with the grid's white 16-point font.
  void ClearPlayField();
  // The status line's texts at the current font (18 points).
  void DrawScoreAndStage();
  void DrawTimeLeft();
  // One rectangle of a picture sliding in: taken at (fromX, fromY), at (startX, startY) in
  // frame 0, moving by (stepX, stepY) per frame.
  struct SlideSection {
    int fromX, fromY, width, height, startX, startY, stepX, stepY;
  };
  // Slides the sections of picture in over snapshot, 11 frames of 33 ms.
  void SlideIn(TBitmap& picture, const SlideSection* sections, int count);
  // Stops the game's tune and plays the all-clear tune to its end.
  void PlayAllClearTune();
  // Helpers of menus/.
  // Where the pointer stands to point at an item of the title or the settings.
  platform::TPoint MenuItemPoint(Scene menuScene, int item) const;
  // The item's hit rectangle (Right and Bottom exclusive); empty past the last item.
  platform::TRect MenuItemBox(Scene menuScene, int item) const;
  // The stored file was there but could not be read as a table: it is kept aside at the next
  // save instead of vanishing under the defaults.
  bool dataFileDamaged = false;

  // The pictures, created in FormCreate and released in FormDestroy.
  std::unique_ptr<TBitmap> backBuffer;
  std::unique_ptr<TBitmap> snapshot;
  std::unique_ptr<TBitmap> doorComposite;
  std::unique_ptr<TBitmap> doorImage;
  std::unique_ptr<TBitmap> bgTile;
  std::unique_ptr<TBitmap> doorLabel;
  std::unique_ptr<TBitmap> overImage;
  std::unique_ptr<TBitmap> clearImage;
};

// The main form of the current context (platform/context.h).
TForm1*& Form1Slot();
extern const platform::ContextGlobal<TForm1*, Form1Slot> Form1;

// A practice level as its menu names it: 1年 to 6年, 常用, 人名用, 苦手 (0), 毎日 (the day's set).
const char* PracticeLevelName(int level);

// A review's pair large side by side on the grey field, each glyph's ink in white and red where
// the other glyph has none: one picture for the review scene and the page's review panel.
constexpr int kMarkedBox = 124;  // each glyph's square, in pixels
void PaintMarkedPair(platform::TCanvas& c, int oddLeft, int commonLeft, int top,
                     const std::string& odd, const std::string& common);
