// TForm1: the main window object. It owns the session state and every handler of the scene:
// start-up and close, view switching, spin entry, the status and message lines, the calculation
// driver with the expert review, the atoms dashboard and the report trigger. It runs headless on
// a scene runtime; a renderer only draws that scene and turns mouse clicks into clicks on it.
//
// The handlers are spread over files by area:
//   form_lifecycle.cpp  construction, Form3DCreate, Form3DClose, ClearAll, the view gate
//   form_views.cpp      the four tab handlers
//   form_spin_entry.cpp number cells, undo, new game, random spin, aggressive and stop-win switches
//   form_status.cpp     mkStatStr, message line, debug panel, logo turn, mascot
//   form_driver.cpp     CALL_OVERALL and the expert review
//   form_dashboard.cpp  dashboard pages, tiles and switches
//   form_report.cpp     bot_server
//   form_bets_view.cpp  the bets view's panel, drawn through the drawing port (views/form_drawing.h)
//   form_bankroll_view.cpp  the bankroll view's figures, panel and credit graph
//   form_placement.cpp  placing the advice with the clicker
//   form_calibration.cpp  the clicker's logo cycle, calibration and capture tick
//   form_mouse_driver.cpp the clicker's click jobs and their 200 ms tick
//   form_journal.cpp    the session journal's lines and a resumed session's inputs
//   form_reading.cpp    reading each new result off the casino client's screen
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/server_self_start.h"
#include "app/session_journal.h"
#include "clicker/calibration.h"
#include "clicker/chips.h"
#include "clicker/mouse_driver.h"
#include "engine/engine.h"
#include "platform/http.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "clicker/table_guard.h"
#include "reading/box_watcher.h"
#include "reading/glyph_reader.h"
#include "reading/glyph_store.h"
#include "scene/materials.h"
#include "scene/runtime.h"
#include "views/form_drawing.h"

namespace korvex::app {

// The inputs a session stands on: the history, a row of strategy switches per spin, the switches.
// The records follow from them (the engine replays the history). A resumed session starts from
// those a replay of its journal left.
struct SessionInputs {
  IntList ar_Stat;
  std::vector<IntList> ar_AtomsBestComb;
  IntList ar_AtomsTMP;
  std::array<bool, cAtoms_all> ready{};  // the dashboard's strategy switches, slot by slot
  bool fl_Expert = false;
  int flag_Angry = 0;
  int flag_StopWin = 2;
  bool debugmode = false;
};

struct FormOptions {
  int cBot_con = 1;                    // report posting on when greater than 0
  std::optional<unsigned> randomSeed;  // fixed seed for tests; otherwise std::random_device
  std::shared_ptr<platform::MousePort> mouse = nullptr;  // the clicker's mouse; absent: the clicker stays off
  std::shared_ptr<platform::HttpPort> http = nullptr;  // the report's HTTP port; absent: no report is sent
  // Paints the textures; absent: they stay blank (headless).
  std::shared_ptr<views::FormDrawing> drawing = nullptr;
  float artDensity = 1;       // pixels per unit of the pictures (see scene::Bitmap); more for a large window
  std::string RSS_host = {};  // statistics server base address; empty: the built-in one
  std::shared_ptr<SessionJournal> journal = nullptr;  // where inputs are recorded; absent: nowhere
  std::optional<SessionInputs> resume = std::nullopt;  // Form3DCreate starts from these when given
  // Starts the statistics server for the first report when none answers; absent: never.
  std::shared_ptr<ServerSelfStart> selfStart = nullptr;
  // Where the program tells the user about its server (standard error in korvex); absent: nowhere.
  std::ostream* diagnostics = nullptr;
  // Reading results off the screen: the screen port (absent: reading stays off, for `screenWhyNot`),
  // where Korvex's own window is on the screen (a result box may not overlap it), the folder the
  // learned glyphs are kept in (empty: kept for the session only), and the switch at start.
  std::shared_ptr<platform::ScreenPort> screen = nullptr;
  std::string screenWhyNot = {};
  std::function<std::optional<platform::ScreenRect>()> ownWindow = nullptr;
  std::filesystem::path glyphFolder = {};
  bool readResults = false;
  // Places the advice without looking at the casino table first (--place-without-looking), as
  // when the screen cannot be read at all.
  bool placeWithoutLooking = false;
};

class TForm1 {
 public:
  // Installs Form3DClose as the loop's close handler (scene::EventLoop::requestClose).
  TForm1(scene::Runtime& runtime, FormOptions options = {});
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // --- Session state ------------------------------------------------------------------------
  Engine engine;  // history, atom selection, records and engine globals

  int botMainMenu = 4;  // 1 spins, 2 bets, 3 bankroll, 4 atoms dashboard
  double bot_fly_center = 5.5;
  bool debugmode = false;
  int flag_next = 0;
  int flag_podbor = 0;
  bool bot_fly_animation_enabled = false;

  std::array<int, 12> Atoms_Dash{};
  int Atoms_page = 1;
  int max_page = 0;

  const int cBot_con;
  const std::string cBot_version = "v 17.4.2021-Qm7tW2p";
  std::string id_session = std::string(20, '#');
  int busy_bot = 0;
  int true_bot = 1;
  int send_stat = 10;
  const std::string RSS_host;  // base address of the statistics server, no trailing slash

  // Clicker state the other handlers read or clear.
  int reg_OCR = 0;
  int ready_OCR = 0;
  int ocr_busy = 0;
  int is_bet_OCR = 0;

  // Clean copies of the textures the views draw on.
  scene::Bitmap clrBitmap, clrBitmapBankroll, clrBitmapGraph, clrOCR;

  // --- Lifecycle and view switching ----------------------------------------------------------
  void Form3DCreate();
  void Form3DClose();
  void ClearAll();

  // --- Tab handlers -----------------------------------------------------------------------
  void btnSpinsClick();
  void btnBetsClick();
  void btnBankrollClick();
  void btnAtomsClick();
  void tableBankrollClick() {}

  // --- Spin entry and game control --------------------------------------------------------
  void plnClick(int n);  // pln0Click .. pln36Click
  void btnDelClick();
  void btnNextClick();
  void btnAddClick();
  void btnAngryClick();
  void btnSWClick(int value);  // btnSW2Click, btnSW4Click, btnSW10Click

  // --- Drawn views and placement ------------------------------------------------------------
  // Draws the bets panel (title page, "no bets" line, or the bet list and summary); true when the
  // list was drawn, that is when there is advice to place.
  bool drawBetsPanel();
  // Draws the bankroll panel and the credit graph (running a pending recalculation first).
  void drawBankrollView();
  // Places the advice in the casino client when the clicker is calibrated and a spin came since.
  void placementCheck();
  // Takes the casino table's picture at the calibrated points (after a calibration, or when the
  // result box is marked later); kept until the next calibration.
  void takeTableReference();
  // The dashboard's "Look before clicking" switch (on unless --place-without-looking): off, the
  // advice is placed without comparing the screen with the table's picture first.
  void toggleLooking();
  bool looksBeforeClicking() const { return !placeWithoutLooking_; }

  // --- Clicker (form_calibration.cpp, form_mouse_driver.cpp, form_placement.cpp) ---------------
  clicker::CalibrationData ocr;       // _plane8, adsPLANE, adsINTER, x_mouse, y_mouse, x_cur, y_cur
  clicker::ClickQueues betQueues;     // _arTek_PLANE, _arOnlyBig, _arTek_PLANE_mix, _arTek_PLANE_OLD
  clicker::MouseDriver mouseDriver;   // x_need, y_need, kol_click, _click_Ok, changex, changey
  std::vector<clicker::PanelText> ocrPanelTexts;  // the texts the prompt panel shows now
  std::string ocrPromptPicture;       // image id on plnImgClick (matNowClick)
  std::string ocrRezPicture;          // image id on plnImgRez (matClick)
  void KXP_logoClick();
  void TimerOcrTimer();
  void TimerGOTimer();
  void MOUSE_PLANE_GO(int NUM, int kolclick);
  void MOUSE_INTER_GO(std::string_view command, int kolclick);

  // --- Status line, messages, animations ----------------------------------------------------
  void mkStatStr();
  void Debug_out(const std::string& dstr);
  void ShowMessageAds(const std::string& s);
  void animLogoE();
  void Timer_bot_flyTimer();
  void bot_fly_animationFinish();

  // --- Calculation driver -----------------------------------------------------------------
  void CALL_OVERALL();

  // --- Atoms dashboard --------------------------------------------------------------------
  void mkAtomsTablePage();
  void AtomsModRun(int k);
  void btnLeftClick();
  void btnRightClick();
  void plnModTitleClick(int n);  // plnMod1titleClick .. plnMod12titleClick

  // --- Reading results off the screen (form_reading.cpp) -------------------------------------
  bool readResults = false;                        // the "Read results" switch
  std::optional<platform::ScreenRect> resultBox;   // the client's newest-result display, once shown
  void toggleReadResults();
  void TimerReadTimer();
  // A result was read but not recognised: the player's next click on a number cell enters it and
  // teaches its picture, or "Not a result" (notAResultClick) says the box shows none.
  bool waitsToLearn() const { return toLearn_.has_value(); }
  void notAResultClick();
  const reading::GlyphBook& glyphBook() const { return glyphs_; }

  // --- Session report ---------------------------------------------------------------------
  void bot_server();
  std::string rnd_code();

  scene::Runtime& runtime() { return rt_; }
  const std::string& messageLine() const;
  // The inputs the session stands on now (what a resume carries over).
  SessionInputs inputs() const;

 private:
  scene::SceneObject& obj(std::string_view name) const { return rt_.scene.at(name); }
  void animate(std::string_view name, std::string_view path, float stop, double seconds,
               std::function<void()> onFinish = {});
  void processMessages() { rt_.loop.processMessages(); }
  void waitWhileCalculating();
  void runCalc(int main_prohod);
  void expertReview();
  void recordSelectionForNewestSpin(const IntList& selection);
  void wireHandlers();
  // The gate every tab passes: false (after letting pending events run) when view v may not open.
  bool enterView(int v);
  // Shows a round button at its place, growing from its pressed scale to its rest scale.
  void showDiscButton(std::string_view name);
  // Animates a round button's scale (both axes) over the press time.
  void scaleDisc(std::string_view name, float scale);
  void pressSwitch(std::string_view name);
  void releaseSwitch(std::string_view name);

  // Session journal (form_journal.cpp). A handler calls noteInput once it accepts an input.
  void noteInput(std::string_view line);
  void noteTile(int n);
  void restoreInputs(const SessionInputs& in);
  std::shared_ptr<SessionJournal> journal_;
  std::optional<SessionInputs> resume_;
  int userTab_ = 0;  // the view whose tab the user clicked, until its gate is passed
  void clickSpinsTab();  // the spins tab as the player's click runs it (journaled as theirs)

  // Clicker.
  void startProfile(int p);
  void switchOffClicker();
  bool captureStep(int p, const clicker::CalibrationStep& step);
  void completeCalibration(int p);
  void paintOcrPanel(std::vector<clicker::PanelText> texts);
  void setOcrPicture(std::string_view texture, const std::string& imageId);
  void waitForClickOk();
  void playClickOrder(const clicker::BetList& order, std::string& chipSelected);
  void clickButton(std::string_view command);
  std::shared_ptr<platform::MousePort> mouse_;
  // Looking before clicking (form_table_guard.cpp).
  // True when the table is where the clicks go (followed there if it moved); otherwise the
  // message line says why and nothing may be clicked. `before` names what would be clicked.
  bool tableInPlace(std::string_view before);
  void followTable(int dx, int dy);
  void refusePlacement(const std::string& why);  // the message line says why nothing is clicked
  clicker::TableReference tableReference_;
  bool placeWithoutLooking_ = false;
  bool blindTold_ = false;  // the player was told the table cannot be checked
  std::string placementRefused_;  // why the last placement clicked nothing, until the next one
  bool ocrPressCaptured_ = false;  // the capture tick took the press now down; it waits for a release
  bool placing_ = false;  // a placement runs; a trigger arriving meanwhile is refused

  scene::Runtime& rt_;
  std::mt19937 rng_;

  // Session report (form_report.cpp).
  platform::HttpReply postReport(const platform::Form& form);
  std::shared_ptr<platform::HttpPort> http_;  // absent: reports behave as with cBot_con <= 0
  scene::Timer* botNetTimer_ = nullptr;       // pumps the HTTP port while a post is in flight
  int botPosts_ = 0;                          // posts in flight (a report may run inside another)
  int botReports_ = 0;                        // bot_server calls running
  // The server's self-start: tried once, before the first report's first attempt.
  void startOwnServer();
  void tell(const std::string& line);
  std::shared_ptr<ServerSelfStart> selfStart_;
  bool selfStartTried_ = false;
  bool unansweredTold_ = false;  // the first report nobody answered was told of; later ones are not
  std::ostream* diagnostics_ = nullptr;

  std::shared_ptr<views::FormDrawing> drawing_;  // absent: the textures stay blank

  // Reading results (form_reading.cpp).
  bool readingSwitchable(std::string& whyNot) const;
  bool captureResultBox(int p);  // the two calibration steps of the result box; false: abandoned
  void startWatching();
  void stopReading(const std::string& why);
  void takeResult(const platform::RgbImage& picture);
  void enterReadResult(int n);
  void learnFromClick(int n);
  void takeAnsweredPicture(std::optional<platform::RgbImage>& settled);
  void learnPicture(int n, const platform::RgbImage& picture);
  void keepGlyphs();
  void endQuestion();  // the question is answered or dropped: its picture and control go
  void forgetPendingResult();
  bool readingBusy() const;
  std::shared_ptr<platform::ScreenPort> screen_;
  std::string screenWhyNot_;
  std::function<std::optional<platform::ScreenRect>()> ownWindow_;
  reading::GlyphStore glyphStore_{{}};
  reading::GlyphBook glyphs_;
  reading::BoxWatcher watcher_;
  std::deque<platform::RgbImage> waitingResults_;  // settled while the program could not take them
  std::optional<platform::RgbImage> toLearn_;       // the picture asked about, until the player answers
  // A number the player answered while the box was changing: the picture that settles before
  // `until` is its picture (unless it is the one asked about).
  struct Answer {
    int number;
    scene::Duration until;
    platform::RgbImage asked;
  };
  std::optional<Answer> answered_;
  bool enteringReadResult_ = false;                 // plnClick runs for a read result, not the player
  int failedCaptures_ = 0;                          // copies of the box that failed in a row
  int refreshing_ = 0;                              // mkStatStr calls running (and what they start)
  bool readResultsAtStart_ = false;
};

}  // namespace korvex::app
