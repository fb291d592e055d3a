// Construction (handlers and timers wired to the scene), window creation and close, ClearAll and
// the gate every view switch passes.
#include <string>
#include <utility>

#include "app/layout.h"
#include "app/tform1.h"
#include "report/report_form.h"
#include "report/session_id.h"
#include "session/messages.h"

namespace korvex::app {

namespace {
using namespace std::chrono_literals;

// Moves a panel to a pose: its depth only where the pose sets one.
void animatePose(scene::Runtime& rt, std::string_view panel, const PanelPose& pose) {
  if (pose.z) rt.animate(panel, "Position.Z", *pose.z, kPanelPoseSeconds);
  rt.animate(panel, "Position.Y", pose.y, kPanelPoseSeconds);
  rt.animate(panel, "RotationAngle.X", pose.rotationX, kPanelPoseSeconds);
}

void animateScale(scene::Runtime& rt, std::string_view name, Scale2 scale, double seconds) {
  rt.animate(name, "Scale.X", scale.x, seconds);
  rt.animate(name, "Scale.Y", scale.y, seconds);
}
}  // namespace

// Options are moved into members one by one, so each of them must be read from the member and not
// from `options` afterwards. An empty RSS_host falls back to the built-in address, and a given
// randomSeed replaces the random device, which makes the draws from rng_ repeatable.
TForm1::TForm1(scene::Runtime& runtime, FormOptions options)
    : cBot_con(options.cBot_con),
      RSS_host(options.RSS_host.empty() ? report::builtInRssHost() : options.RSS_host),
      rt_(runtime),
      rng_(options.randomSeed ? *options.randomSeed : std::random_device{}()),
      http_(std::move(options.http)),
      drawing_(std::move(options.drawing)) {
  selfStart_ = std::move(options.selfStart);
  diagnostics_ = options.diagnostics;
  journal_ = std::move(options.journal);
  resume_ = std::move(options.resume);
  screen_ = std::move(options.screen);
  screenWhyNot_ = std::move(options.screenWhyNot);
  ownWindow_ = std::move(options.ownWindow);
  glyphStore_ = reading::GlyphStore(options.glyphFolder);
  readResultsAtStart_ = options.readResults;
  placeWithoutLooking_ = options.placeWithoutLooking;
  rt_.scene.artDensity = options.artDensity;
  // The scene has to be laid out before the art is painted on it and before wireHandlers attaches
  // clicks to its objects by name.
  buildLayout(rt_.scene);
  if (drawing_ != nullptr) drawing_->paintArt(rt_.scene);  // what the first frame shows, at least
  wireHandlers();
  rt_.loop.addTimer("Timer_bot_fly", 1000ms, true, [this] { Timer_bot_flyTimer(); });
  mouse_ = std::move(options.mouse);
  // These three timers are added switched off. captureResultBox, the MOUSE_*_GO calls and
  // startWatching enable them when there is work for a tick.
  rt_.loop.addTimer("TimerOcr", 100ms, false, [this] { TimerOcrTimer(); });
  rt_.loop.addTimer("TimerGO", clicker::kDriverTick, false, [this] { TimerGOTimer(); });
  rt_.loop.addTimer("TimerRead", 100ms, false, [this] { TimerReadTimer(); });
  rt_.loop.setCloseHandler([this] { Form3DClose(); });
}

// The close handler captures this, and the loop belongs to a runtime held by reference, so it can
// outlive the form. An empty handler keeps a later close from calling into a destroyed object.
TForm1::~TForm1() { rt_.loop.setCloseHandler({}); }

void TForm1::wireHandlers() {
  // n is captured by value, so each of the 37 cells keeps its own number after the loop has ended.
  for (int n = 0; n <= 36; ++n) obj("pln" + std::to_string(n)).onClick = [this, n] { plnClick(n); };
  obj("btnDel").onClick = [this] { btnDelClick(); };
  obj("btnNext").onClick = [this] { btnNextClick(); };
  obj("btnAdd").onClick = [this] { btnAddClick(); };
  obj("btnAngry").onClick = [this] { btnAngryClick(); };
  for (int v : {2, 4, 10}) obj("btnSW" + std::to_string(v)).onClick = [this, v] { btnSWClick(v); };
  obj("btnSpins").onClick = [this] { clickSpinsTab(); };
  // Another view than the table means the player does not answer an unread result: nothing is learned.
  obj("btnBets").onClick = [this] { forgetPendingResult(); userTab_ = 2; btnBetsClick(); userTab_ = 0; };
  obj("btnBankroll").onClick = [this] { forgetPendingResult(); userTab_ = 3; btnBankrollClick(); userTab_ = 0; };
  obj("tableBankroll").onClick = [this] { tableBankrollClick(); };
  obj("btnAtoms").onClick = [this] { forgetPendingResult(); userTab_ = 4; btnAtomsClick(); userTab_ = 0; };
  obj("btnLeft").onClick = [this] { btnLeftClick(); };
  obj("btnRight").onClick = [this] { btnRightClick(); };
  for (int n = 1; n <= 12; ++n) {
    obj("plnMod" + std::to_string(n) + "title").onClick = [this, n] { plnModTitleClick(n); };
  }
  obj("KXP_logo").onClick = [this] { KXP_logoClick(); };
  obj(kNotAResultControl).onClick = [this] { notAResultClick(); };
}

void TForm1::animate(std::string_view name, std::string_view path, float stop, double seconds,
                     std::function<void()> onFinish) {
  rt_.animate(name, path, stop, seconds, std::move(onFinish));
}

// userTab_ is nonzero just for the length of the click, which lets enterView tell a tab press from
// a switch the program makes itself, as CALL_OVERALL does by calling btnSpinsClick directly. The
// final reset covers a refused switch, where enterView leaves the mark set. Unlike the other tabs
// this one keeps a pending result, since takeResult comes here right after setting toLearn_.
void TForm1::clickSpinsTab() {
  userTab_ = 1;
  btnSpinsClick();
  userTab_ = 0;
}

const std::string& TForm1::messageLine() const { return obj("txtModuler").text; }

// Shares rng_ with the mouse driver and the bet queues, so with a fixed seed the order of the
// draws matters as well.
std::string TForm1::rnd_code() { return report::rnd_code(rng_); }

// Sets the start state, lets a resumed session overwrite it, then draws and sends the first
// report. bot_server turns the event loop while it waits, so whatever handlers may touch has to be
// ready before that call.
void TForm1::Form3DCreate() {
  // The art the first frame did not need, before any other view shows or is kept clean.
  if (drawing_ != nullptr) drawing_->paintRestOfArt(rt_.scene);
  // The mascot's entrance flight and the red letter's one turn.
  bot_fly_animation_enabled = true;
  animate("imgBot", "Position.X", 5, 2.0, [this] { bot_fly_animationFinish(); });
  animate("txtLogoE", "RotationAngle.Y", 360, 0.5);
  rt_.loop.timer("Timer_bot_fly").setEnabled(true);
  processMessages();

  engine.initAtoms(-1);
  engine.initOVERALL();
  for (std::size_t i = 0; i < cAtoms_all; ++i) {
    engine.Atoms[i].name = engine.Atom_DB[i].name;
    engine.Atoms[i].mat = engine.Atom_DB[i].mat;
    engine.Atoms[i].ready = false;
  }
  // Slots switched on in a fresh session; restoreInputs replaces the ready flag of every slot.
  for (int slot : {0, 1, 2, 3, 5, 9}) engine.Atoms[static_cast<std::size_t>(slot)].ready = true;
  engine.ar_AtomsBestComb.clear();
  engine.ar_AtomsTMP.assign(ar_AtomsUserCheck.begin(), ar_AtomsUserCheck.end());
  // Must follow the defaults above, which would otherwise wipe the restored rows and selection,
  // and precede the drawing of the tiles, which would otherwise show the defaults.
  if (resume_) restoreInputs(*resume_);

  mkAtomsTablePage();
  // Rounds up to whole pages of twelve tiles: 24 atoms give 35 / 12 = 2 pages, 25 give 36 / 12 =
  // 3.
  max_page = (cAtoms_all + 11) / 12;
  obj("btnRight").visible = true;

  clrBitmap = rt_.scene.texture("matPrognoz").bitmap;
  clrBitmapBankroll = rt_.scene.texture("matBankroll").bitmap;
  clrBitmapGraph = rt_.scene.texture("matNullPNG").bitmap;
  clrOCR = rt_.scene.texture("matOCRplane").bitmap;

  // The id goes into the report and into each journal line, so it is drawn before bot_server runs.
  id_session = rnd_code();
  flag_next = 1;
  mkStatStr();
  bot_server();
  if (true_bot == 0) ShowMessageAds(session::downloadMessage());
  // The loop has been turning during the report, so reading may be on already; a second toggle
  // would switch it off.
  if (readResultsAtStart_ && !readResults) toggleReadResults();
}

// Besides stopping the timers, this releases code still waiting in a nested loop: captureResultBox
// gives up once reg_OCR differs from its profile, playClickOrder breaks when ocr_busy is not 1,
// and waitForClickOk returns when TimerGO is disabled.
void TForm1::Form3DClose() {
  reg_OCR = 0;
  ready_OCR = 0;
  ocr_busy = 0;
  rt_.loop.timer("Timer_bot_fly").setEnabled(false);
  rt_.loop.timer("TimerOcr").setEnabled(false);
  rt_.loop.timer("TimerRead").setEnabled(false);
  readResults = false;
  // The window is going: the job in hand is dropped too, so nothing is clicked after it.
  mouseDriver.kol_click = 0;
  rt_.loop.timer("TimerGO").setEnabled(false);
  // A report post in flight is abandoned: nothing moves it on any more.
  if (botNetTimer_ != nullptr) botNetTimer_->setEnabled(false);
  processMessages();
  animate("KXP_logo", "Position.Y", -9.9f, 0.5);
  obj("KXP_logo").bitmap = "ItemKX:0";
  animate("KXP_logo", "Position.Y", -6, 0.5);
  animate("plnOCR", "Position.X", 2, 1.0);
}

// Puts away the view that is still current: its own buttons, its panel and its tab. botMainMenu is
// read but not changed, and a value outside 1 to 4 means there is nothing to hide.
void TForm1::ClearAll() {
  if (botMainMenu >= 1 && botMainMenu <= 4) {
    const ViewLayout& v = viewLayout(botMainMenu);
    if (botMainMenu == 1) {
      for (const char* b : {"btnAdd", "btnDel", "btnNext"}) obj(b).visible = false;
    }
    if (botMainMenu == 4) {
      for (const char* b : {"btnLeft", "btnRight"}) obj(b).visible = false;
    }
    animatePose(rt_, v.panel, v.hidden);
    animateScale(rt_, v.tab, v.tabInactive, kTabScaleSeconds);
  }
  processMessages();
}

// Returns true only when the view has really changed, so a caller can skip its drawing otherwise.
// It refuses the view already shown, any switch while a report is under way or the version check
// has not passed, and, while flag_podbor is set for the expert's review, every view but 4.
bool TForm1::enterView(int v) {
  const bool refused = botMainMenu == v || busy_bot != 0 || true_bot != 1 || (v != 4 && flag_podbor != 0);
  if (refused) {
    processMessages();
    return false;
  }
  // Past the refusals, so the journal holds accepted switches only. The exchange clears the mark
  // at once, and a switch made by the program later in the same click is not recorded as the
  // player's.
  if (std::exchange(userTab_, 0) == v) noteInput(viewCommand(v));
  // Has to run before botMainMenu takes the new value, or it would hide the view being opened.
  ClearAll();
  botMainMenu = v;
  const ViewLayout& look = viewLayout(v);
  animatePose(rt_, look.panel, look.shown);
  animateScale(rt_, look.tab, look.tabActive, kTabScaleSeconds);
  return true;
}

// The disc is placed and set to the pulse scale before it becomes visible, so it never shows at an
// old spot; the animation then settles it to its rest scale.
void TForm1::showDiscButton(std::string_view name) {
  scene::SceneObject& b = obj(name);
  const scene::Vec2 place = discPlace(name);
  b.position.x = place.x;
  b.position.y = place.y;
  b.scale.x = b.scale.y = kDiscPulseScale;
  b.visible = true;
  scaleDisc(name, kDiscRestScale);
}

void TForm1::scaleDisc(std::string_view name, float scale) {
  animateScale(rt_, name, {scale, scale}, kPressSeconds);
}

}  // namespace korvex::app
