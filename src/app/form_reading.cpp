// Reading each new result off the casino client's screen: the "Read results" switch, the result
// box's two calibration steps, the 100 ms watch of the box, and entering or learning what it shows.
// A result is read only from glyphs the player taught by clicking it on the table; Korvex never
// guesses, and whatever it cannot read it asks for.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/layout.h"
#include "app/tform1.h"
#include "session/messages.h"

namespace korvex::app {

namespace {

constexpr int kMinBoxSide = 8;
constexpr int kMaxBoxWidth = 400;
constexpr int kMaxBoxHeight = 200;
constexpr int kFailedCapturesToStop = 5;  // half a second of copies in a row
// The pointer over the box or this near it may change what the box shows: a page lights what lies
// under the pointer. (The cursor's own picture is not in the copies: neither the X server's nor
// BitBlt without CAPTUREBLT draws it.)
constexpr int kPointerMargin = 8;
// An answer given while the box changes is the picture that settles within this time.
constexpr scene::Duration kAnswerSettles = std::chrono::milliseconds(1500);

// The prompt pictures of the box's two corners, and the cursor shown after each capture.
const std::string kBoxCornerPicture[2] = {"ReadBox:0", "ReadBox:1"};
const std::string kCursorPicture(kClickCursorPicture);

bool overlaps(const platform::ScreenRect& a, const platform::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The message line has room for two short lines: a reason without the explanation in brackets
// that standard error gets in full.
std::string shortReason(const std::string& why) {
  const std::size_t bracket = why.find(" (");
  return bracket == std::string::npos ? why : why.substr(0, bracket);
}

bool nearBox(const platform::ScreenPoint& p, const platform::ScreenRect& box) {
  return p.x >= box.x - kPointerMargin && p.x < box.x + box.width + kPointerMargin &&
         p.y >= box.y - kPointerMargin && p.y < box.y + box.height + kPointerMargin;
}

std::string sizeText(const platform::ScreenRect& r) {
  return std::to_string(r.width) + " \xC3\x97 " + std::to_string(r.height) + " px";  // "×"
}

}  // namespace

bool TForm1::readingSwitchable(std::string& whyNot) const {
  if (screen_) return true;
  whyNot = screenWhyNot_.empty() ? "the screen cannot be read" : screenWhyNot_;
  return false;
}

void TForm1::toggleReadResults() {
  if (readResults) {
    stopReading("switched off");
    return;
  }
  std::string why;
  if (!readingSwitchable(why)) {
    stopReading(why);
    return;
  }
  readResults = true;
  if (ready_OCR != clicker::kCalibrated || reg_OCR <= 0) {
    ShowMessageAds(std::string(session::kReadingNeedsCalibration));
    return;
  }
  if (!resultBox) {
    // A profile already calibrated: only the box's two steps, on the prompt panel brought back.
    const int p = reg_OCR;
    ocr_busy = 1;
    animate("plnOCR", "Position.X", 0.5f, 1.0);
    obj("plnImgClick").visible = true;
    obj("plnImgRez").visible = true;
    const bool shown = captureResultBox(p);
    if (reg_OCR != p) return;  // a logo click meanwhile started another calibration
    ocr_busy = 0;
    obj("plnImgClick").visible = false;
    obj("plnImgRez").visible = false;
    paintOcrPanel(clicker::coordinateTable(ocr.adsPLANE));
    animate("plnOCR", "Position.X", 2, 1.0);
    if (!shown || !readResults) return;
    takeTableReference();  // the table's picture leaves out the box marked now
  }
  startWatching();
}

bool TForm1::captureResultBox(int p) {
  resultBox.reset();
  for (;;) {
    std::array<clicker::TAds, 2> corner{};
    for (int c = 0; c < 2; ++c) {
      paintOcrPanel(clicker::resultBoxTexts(c));
      setOcrPicture("matNowClick", kBoxCornerPicture[c]);
      ocr.x_mouse = -1;
      ocr.y_mouse = -1;
      rt_.loop.timer("TimerOcr").setEnabled(true);
      while (ocr.x_mouse == -1 && reg_OCR == p && ocr_busy == 1 && readResults) rt_.loop.yield();
      if (reg_OCR != p || ocr_busy != 1 || !readResults) return false;
      corner[static_cast<std::size_t>(c)] = {ocr.x_mouse, ocr.y_mouse};
      setOcrPicture("matClick", kCursorPicture);
    }
    const platform::ScreenRect box{std::min(corner[0].X, corner[1].X), std::min(corner[0].Y, corner[1].Y),
                                   std::abs(corner[1].X - corner[0].X) + 1,
                                   std::abs(corner[1].Y - corner[0].Y) + 1};
    std::string refused;
    if (box.width < kMinBoxSide || box.height < kMinBoxSide) {
      refused = "is too small (" + sizeText(box) + ", at least 8 \xC3\x97 8)";
    } else if (box.width > kMaxBoxWidth || box.height > kMaxBoxHeight) {
      refused = "is too large (" + sizeText(box) + ", at most 400 \xC3\x97 200)";
    } else if (const auto own = ownWindow_ ? ownWindow_() : std::nullopt; own && overlaps(box, *own)) {
      refused = "overlaps Korvex's own window";
    }
    if (refused.empty()) {
      resultBox = box;
      return true;
    }
    ShowMessageAds(session::resultBoxRefusedMessage(shortReason(refused)));
    tell("the result box " + refused + "; asked again");
  }
}

void TForm1::startWatching() {
  if (!resultBox || reg_OCR <= 0) return;
  std::vector<std::string> problems;
  glyphs_ = glyphStore_.load(reg_OCR, resultBox->width, resultBox->height, problems);
  for (const std::string& problem : problems) tell(problem);
  watcher_.reset();
  failedCaptures_ = 0;
  waitingResults_.clear();
  forgetPendingResult();
  rt_.loop.timer("TimerRead").setEnabled(true);
  ShowMessageAds(std::string(session::kReadingOn));
  tell("reading results from the screen: the box of " + sizeText(*resultBox) + " at " + std::to_string(resultBox->x) +
       ", " + std::to_string(resultBox->y) + ", " + std::to_string(glyphs_.glyphCount()) + " glyphs known");
}

void TForm1::stopReading(const std::string& why) {
  const bool wasOn = readResults;
  readResults = false;
  rt_.loop.timer("TimerRead").setEnabled(false);
  waitingResults_.clear();
  forgetPendingResult();
  ShowMessageAds(session::readingOffMessage(shortReason(why)));
  if (wasOn || why != "switched off") tell(session::readingOffMessage(why));
  if (botMainMenu == 4) mkAtomsTablePage();
}

bool TForm1::readingBusy() const {
  return placing_ || ocr_busy != 0 || enteringReadResult_ || toLearn_.has_value() || engine.calc_busy > 0 ||
         flag_podbor != 0 || busy_bot != 0 || refreshing_ > 0;
}

// One tick of TimerRead (100 ms) while reading is on and the box is known.
void TForm1::TimerReadTimer() {
  if (!readResults || !resultBox || !screen_ || ready_OCR != clicker::kCalibrated) return;
  // The pointer over the box (the player's, or Korvex's own on its way to a cell) is no result.
  if (const auto at = screen_->pointer(); at && nearBox(*at, *resultBox)) {
    watcher_.pointerNear();
    return;
  }
  platform::RgbImage frame;
  std::string why;
  if (!screen_->capture(*resultBox, frame, why)) {
    // One failed copy can be a moment of a redraw; a screen that stays unreadable turns reading off.
    if (++failedCaptures_ >= kFailedCapturesToStop) stopReading(why);
    return;
  }
  failedCaptures_ = 0;
  auto settled = watcher_.sample(frame);
  if (answered_) takeAnsweredPicture(settled);
  if (settled) waitingResults_.push_back(std::move(*settled));
  // Results wait while a placement, a calibration, a calculation or an unlearned result is under
  // way, and are taken in order once it has ended.
  if (!waitingResults_.empty() && !readingBusy()) {
    platform::RgbImage next = std::move(waitingResults_.front());
    waitingResults_.pop_front();
    takeResult(next);
  }
}

void TForm1::takeResult(const platform::RgbImage& picture) {
  // A result always stands on one colour or gradient; a box without one shows an animation that
  // stood still for a moment. Ink that cannot be one or two digits is a caption. Neither is a
  // result to read or ask about, nor is a picture the player said shows none.
  const auto ink = reading::inkOf(picture);
  if (!ink || !reading::couldBeNumber(*ink)) return;
  const reading::Reading r = glyphs_.read(picture);
  if (r.notAResult) return;
  if (r.number) {
    enterReadResult(*r.number);
    return;
  }
  // Not sure: the player clicks the result on the table, which enters it and teaches its picture.
  toLearn_ = picture;
  if (botMainMenu != 1) clickSpinsTab();
  ShowMessageAds(std::string(session::kReadingLearn));
  obj(kNotAResultControl).visible = true;
  tell("a new result was not read (" + r.why + "); it waits for a click on the table");
}

void TForm1::enterReadResult(int n) {
  enteringReadResult_ = true;
  // Exactly the player's own way in: the spins tab when another view shows, then the number's cell.
  if (botMainMenu != 1) clickSpinsTab();
  if (botMainMenu == 1) plnClick(n);
  enteringReadResult_ = false;
}

// The player answers with the number the client shows by the time of the click, which may not be
// the picture that was asked about: a caption that stood still for a moment is asked about, and
// the player clicks the number that followed it. So the picture learned is the one the box shows
// at the click, and the pictures queued before it are dropped: the click has entered the result
// they led up to. When the box is changing at the click (the number popping in), the picture
// that settles next within a second and a half is the answered one (takeAnsweredPicture).
void TForm1::learnFromClick(int n) {
  if (!toLearn_ || enteringReadResult_) return;
  const platform::RgbImage asked = std::move(*toLearn_);
  endQuestion();
  waitingResults_.clear();
  if (const platform::RgbImage* now = watcher_.settledNow()) {
    tell("the player answered " + std::to_string(n) + "; the box shows it");
    learnPicture(n, *now);
    return;
  }
  tell("the player answered " + std::to_string(n) + " while the box was changing");
  answered_ = Answer{n, rt_.loop.now() + kAnswerSettles, asked};
}

// An answer given while the box was changing (the number popping in, the pointer just gone): the
// first picture the box settles on within kAnswerSettles that could be the answer is its picture.
// Not the picture asked about (the box changed since: it was what came before the number), nor a
// caption or a picture of no result. If it settled as a new result, the click has entered it.
void TForm1::takeAnsweredPicture(std::optional<platform::RgbImage>& settled) {
  if (rt_.loop.now() > answered_->until) {
    tell("no picture settled in time after the answer " + std::to_string(answered_->number) + "; nothing learned");
    answered_.reset();
    return;
  }
  const platform::RgbImage* now = watcher_.settledNow();
  if (!now || reading::samePicture(*now, answered_->asked)) return;
  const auto ink = reading::inkOf(*now);
  if (!ink || !reading::couldBeNumber(*ink) || glyphs_.read(*now).notAResult) return;
  tell("the picture that settled after the answer is learned as " + std::to_string(answered_->number));
  learnPicture(answered_->number, *now);
  if (settled && reading::samePicture(*settled, *now)) settled.reset();
  answered_.reset();
}

void TForm1::learnPicture(int n, const platform::RgbImage& picture) {
  if (!resultBox || glyphs_.read(picture).notAResult || !glyphs_.learn(n, picture)) return;
  keepGlyphs();
}

void TForm1::keepGlyphs() {
  std::string why;
  if (!glyphStore_.save(reg_OCR, resultBox->width, resultBox->height, glyphs_, why)) {
    tell("the learned glyphs cannot be kept: " + why);
  }
}

// "Not a result": the picture asked about shows no result (a caption, a logo between spins). It is
// kept beside the glyphs, and a picture that matches it is never asked about or entered again.
void TForm1::notAResultClick() {
  if (!toLearn_ || !resultBox) return;
  const platform::RgbImage asked = std::move(*toLearn_);
  endQuestion();
  ShowMessageAds(std::string(session::kReadingOn));
  if (glyphs_.learnNotAResult(asked)) keepGlyphs();
  tell("the player said the picture asked about shows no result");
}

void TForm1::endQuestion() {
  toLearn_.reset();
  obj(kNotAResultControl).visible = false;
}

void TForm1::forgetPendingResult() {
  endQuestion();
  answered_.reset();
}

}  // namespace korvex::app
