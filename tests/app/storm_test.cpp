// Click storm: a seeded random user clicks every clickable object of the real TForm1, presses and
// releases its mouse at random and lets time pass, while a scripted statistics server answers
// right, wrong, slowly, with the retry marker or not at all. Input arrives the way the window
// delivers it: through the loop's idle hook, so it lands inside whatever handler is waiting at the
// time (an expert review, a report's post or retry pause, a placement, a calibration, an animation).
//
// After every event: no exception escaped a handler, the history holds only 0..36, no stake is
// negative, and once no handler runs there is one selection row per spin. A watchdog fails an
// event that has not finished after kEventBound of virtual time. After the storm the driver keeps
// the mouse pressing and releasing and the server answering until the program is quiet; then every
// busy flag is idle, no clicker or network timer runs, the records equal a replay from scratch of
// the inputs taken, and the overall credit is what the advice won minus what it staked.
//
// A failing storm is shrunk to a shortest failing event list, printed in the fixture format below;
// saved under fixtures/storm/ it runs with the suite from then on.
//   KORVEX_STORM_EVENTS=1000000 KORVEX_STORM_SEED=7 ./storm_tests --gtest_filter='ClickStorm.*'
//
// Fixture format, one event a line ('#' starts a comment):
//   click NAME FX FY      press and release at a point of the object (FX, FY: fractions of its
//   press NAME FX FY      width and height from its centre); press and release may be apart
//   release NAME FX FY
//   mouse down X Y | mouse up         the user's own button on the fake mouse
//   wait MS                           nothing happens for MS of virtual time
//   reply current|other|retry|fail|garbage PUMPS   the server's next answer, after PUMPS pumps
//   repeat N EVENT ; EVENT ...        the events, in turn, N times over
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "app/tform1.h"
#include "platform/http_fake.h"
#include "platform/mouse_fake.h"
#include "report/report_form.h"
#include "scene/clock.h"
#include "scene/event_loop.h"
#include "scene/runtime.h"

namespace korvex::app {
namespace {

using namespace std::chrono_literals;

constexpr scene::Duration kEventBound = 5min;  // the longest the innermost handler may run with no input
constexpr scene::Duration kQuietBound = 30min;  // at rest after the storm within this per nested handler
constexpr std::size_t kCreditCheckMaxSpins = 300;

enum class Act { Click, Press, Release, MouseDown, MouseUp, Wait, Reply };
enum class ReplyKind { Current, Other, Retry, Fail, Garbage };
constexpr const char* kReplyNames[] = {"current", "other", "retry", "fail", "garbage"};

struct StormEvent {
  Act act = Act::Wait;
  std::string object;   // Click, Press, Release
  float fx = 0, fy = 0;  // Click, Press, Release: offset from the object's centre, in its size
  int a = 0, b = 0;      // MouseDown: x, y; Wait: ms; Reply: kind, pumps
};

std::string toText(const StormEvent& e) {
  std::ostringstream out;
  switch (e.act) {
    case Act::Click: out << "click " << e.object << " " << e.fx << " " << e.fy; break;
    case Act::Press: out << "press " << e.object << " " << e.fx << " " << e.fy; break;
    case Act::Release: out << "release " << e.object << " " << e.fx << " " << e.fy; break;
    case Act::MouseDown: out << "mouse down " << e.a << " " << e.b; break;
    case Act::MouseUp: out << "mouse up"; break;
    case Act::Wait: out << "wait " << e.a; break;
    case Act::Reply: out << "reply " << kReplyNames[e.a] << " " << e.b; break;
  }
  return out.str();
}

std::optional<StormEvent> parseEvent(const std::string& text) {
  std::istringstream words(text);
  std::string verb;
  if (!(words >> verb)) return std::nullopt;
  StormEvent e;
  bool ok = true;
  if (verb == "click" || verb == "press" || verb == "release") {
    e.act = verb == "click" ? Act::Click : verb == "press" ? Act::Press : Act::Release;
    ok = static_cast<bool>(words >> e.object >> e.fx >> e.fy);
  } else if (verb == "mouse") {
    std::string how;
    ok = static_cast<bool>(words >> how);
    if (how == "down") {
      e.act = Act::MouseDown;
      ok = ok && static_cast<bool>(words >> e.a >> e.b);
    } else {
      e.act = Act::MouseUp;
      ok = ok && how == "up";
    }
  } else if (verb == "wait") {
    e.act = Act::Wait;
    ok = static_cast<bool>(words >> e.a);
  } else if (verb == "reply") {
    e.act = Act::Reply;
    std::string kind;
    ok = static_cast<bool>(words >> kind >> e.b);
    e.a = -1;
    for (int k = 0; k < 5; ++k) {
      if (kind == kReplyNames[k]) e.a = k;
    }
    ok = ok && e.a >= 0;
  } else {
    ok = false;
  }
  std::string extra;
  if (!ok || words >> extra) throw std::invalid_argument(text);
  return e;
}

std::vector<StormEvent> parseEvents(std::istream& in) {
  std::vector<StormEvent> events;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    try {
      // "repeat N A ; B ; ..." plays the events A, B, ... N times over.
      std::istringstream words(line);
      std::string first;
      std::size_t times = 1;
      std::string rest = line;
      if (words >> first && first == "repeat") {
        if (!(words >> times)) throw std::invalid_argument(line);
        std::getline(words, rest);
      }
      std::vector<StormEvent> group;
      std::istringstream parts(rest);
      for (std::string part; std::getline(parts, part, ';');) {
        if (auto e = parseEvent(part)) group.push_back(*e);
      }
      if (group.empty() && first == "repeat") throw std::invalid_argument(line);
      for (std::size_t k = 0; k < times; ++k) events.insert(events.end(), group.begin(), group.end());
    } catch (const std::invalid_argument&) {
      throw std::runtime_error("storm fixture line " + std::to_string(lineNo) + ": " + line);
    }
  }
  return events;
}

// The names of every object with a click handler, in creation order.
std::vector<std::string> clickableObjects() {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  TForm1 form{rt, FormOptions{.cBot_con = 0, .randomSeed = 7}};
  std::vector<std::string> names;
  for (const auto& o : rt.scene.objects()) {
    if (o->onClick) names.push_back(o->name());
  }
  return names;
}

std::vector<StormEvent> randomEvents(std::uint32_t seed, std::size_t count) {
  static const std::vector<std::string> objects = clickableObjects();
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto offset = [&] { return static_cast<float>(uniform(-40, 40)) / 100.0f; };
  std::vector<StormEvent> events;
  events.reserve(count);
  while (events.size() < count) {
    StormEvent e;
    const int roll = uniform(0, 99);
    if (roll < 50) {
      e.act = Act::Click;
    } else if (roll < 58) {
      e.act = Act::Press;
    } else if (roll < 66) {
      e.act = Act::Release;
    } else if (roll < 72) {
      e.act = Act::MouseDown;
      e.a = uniform(0, 1919);
      e.b = uniform(0, 1079);
    } else if (roll < 78) {
      e.act = Act::MouseUp;
    } else if (roll < 90) {
      e.act = Act::Wait;
      const int scale = uniform(0, 9);
      e.a = scale < 6 ? uniform(1, 50) : scale < 9 ? uniform(50, 1500) : uniform(1500, 40000);
    } else {
      e.act = Act::Reply;
      e.a = uniform(0, 4);
      const int speed = uniform(0, 9);
      e.b = speed < 6 ? 1 : speed < 9 ? uniform(2, 300) : uniform(1000, 4000);  // 10 ms a pump
    }
    if (e.act == Act::Click || e.act == Act::Press || e.act == Act::Release) {
      e.object = objects[static_cast<std::size_t>(uniform(0, static_cast<int>(objects.size()) - 1))];
      e.fx = offset();
      e.fy = offset();
    }
    events.push_back(std::move(e));
  }
  return events;
}

// Thrown out of the loop when an invariant fails; not a std::exception, so no handler takes it.
struct StormFault {
  std::string what;
};

class Storm {
 public:
  explicit Storm(const std::vector<StormEvent>& events) : events_(events) {
    form_ = std::make_unique<TForm1>(rt_, FormOptions{.cBot_con = 1,
                                                      .randomSeed = 11,
                                                      .mouse = mouse_,
                                                      .http = http_,
                                                      .RSS_host = "http://127.0.0.1:9"});
    http_->replyWith(form_->cBot_version + "|");
    form_->Form3DCreate();
    rt_.loop.setIdleWait([this](scene::Duration timeout) { return onIdle(timeout); });
  }
  ~Storm() { rt_.loop.setIdleWait({}); }

  // Runs the events, then lets the program come to rest; the first fault found, if any.
  std::optional<std::string> run() {
    try {
      while (next_ < events_.size()) rt_.loop.yield();
      const scene::Duration limit = rt_.loop.now() + kQuietBound * static_cast<long>(1 + maxDepth_);
      while (!atRest()) {
        if (rt_.loop.now() > limit) fail("not at rest " + describeBusy() + " after the storm");
        rt_.loop.yield();
      }
      rt_.loop.advance(5s);  // a timer that should be off would show itself now
      if (!atRest()) fail("busy again without input: " + describeBusy());
      checkAtRest();
    } catch (const StormFault& f) {
      return f.what;
    }
    return std::nullopt;
  }

  TForm1& form() { return *form_; }
  std::size_t spinsEntered() const { return maxSpins_; }
  std::size_t deepestNesting() const { return maxDepth_; }
  std::size_t inputHeldBack() const { return heldBack_; }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw StormFault{"after event " + std::to_string(next_) + " of " + std::to_string(events_.size()) +
                     " (virtual time " +
                     std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(rt_.loop.now()).count()) +
                     " ms): " + what};
  }

  bool onIdle(scene::Duration) {
    // Handlers nest: one that waits runs the next input inside its wait and resumes only when
    // that has returned. So the watchdog follows the innermost handler: within kEventBound it
    // must return, let another input run, or move on in what it waits for (a calibration
    // capturing its next point, a report starting its next post).
    const auto progress = std::make_tuple(active_.size(), form_->reg_OCR, form_->ready_OCR, http_->posts().size());
    if (progress != lastProgress_) {
      lastProgress_ = progress;
      lastStackChange_ = rt_.loop.now();
    }
    if (!active_.empty() && rt_.loop.now() - lastStackChange_ > kEventBound) {
      fail("the innermost handler has made no progress for " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kEventBound).count()) + " s: " +
           describeBusy());
    }
    if (next_ >= events_.size()) {
      // At rest the user keeps clicking the mouse (so a calibration's waits end) and the server
      // answers every post.
      // By the clock, not per call: the capture tick samples every 100 ms and must see the
      // button both down and up.
      mouse_->setButton((rt_.loop.now() / std::chrono::milliseconds(150)) % 2 == 0);
      if (http_->scriptLeft() == 0) http_->replyWith(form_->cBot_version + "|");
      return false;
    }
    if (rt_.loop.now() < waitUntil_) return false;
    const std::size_t i = next_++;
    const StormEvent& e = events_[i];
    switch (e.act) {
      case Act::Wait:
        waitUntil_ = rt_.loop.now() + std::chrono::milliseconds(e.a);
        return false;
      case Act::Reply:
        pushReply(e);
        return false;
      case Act::MouseDown:
        mouse_->press({e.a, e.b});
        return false;
      case Act::MouseUp:
        mouse_->setButton(false);
        return false;
      default:
        break;
    }
    // Past the loop's nesting bound the click queues behind the ones held back already, as the
    // window's input does; the user goes on meanwhile (the fake mouse included).
    if (rt_.loop.hasPendingInput()) ++heldBack_;
    rt_.loop.postInput([this, i] { runEvent(i); });
    return true;
  }

  void pushReply(const StormEvent& e) {
    const std::string& version = form_->cBot_version;
    switch (static_cast<ReplyKind>(e.a)) {
      case ReplyKind::Current: http_->replyWith(version + "|1|2", e.b); break;
      case ReplyKind::Other: http_->replyWith("v 18.1.2022-Ab3dE5f|", e.b); break;
      case ReplyKind::Retry: http_->replyWith(std::string(report::kRetryMarker), e.b); break;
      case ReplyKind::Fail: http_->failWith("connection refused", 0, e.b); break;
      case ReplyKind::Garbage: http_->replyWith("\x01<html>\xff\xfe", e.b); break;
    }
  }

  void runEvent(std::size_t i) {
    const StormEvent& e = events_[i];
    active_.push_back(rt_.loop.now());
    lastStackChange_ = rt_.loop.now();
    maxDepth_ = std::max(maxDepth_, active_.size());
    try {
      const scene::SceneObject& o = rt_.scene.at(e.object);
      const scene::Vec2 p = rt_.windowPointOf(e.object, e.fx * o.width, e.fy * o.height);
      if (e.act == Act::Click) {
        rt_.press(p.x, p.y);
        rt_.release(p.x, p.y);
      } else if (e.act == Act::Press) {
        rt_.press(p.x, p.y);
      } else {
        rt_.release(p.x, p.y);
      }
    } catch (const StormFault&) {
      throw;
    } catch (const std::exception& ex) {
      fail("exception out of a handler (" + toText(e) + "): " + ex.what());
    } catch (...) {
      fail("unknown exception out of a handler (" + toText(e) + ")");
    }
    active_.pop_back();
    lastStackChange_ = rt_.loop.now();
    checkAlways();
  }

  void checkAlways() {
    const Engine& en = form_->engine;
    maxSpins_ = std::max(maxSpins_, en.ar_Stat.size());
    for (int s : en.ar_Stat) {
      if (s < 0 || s > 36) fail("history holds " + std::to_string(s));
    }
    for (int chips : en.Bets_OVERALL.bet_money_ar) {
      if (chips < 0) fail("a negative overall stake");
    }
    for (const auto& a : en.Atom_DB) {
      for (int chips : a.bet_money_ar) {
        if (chips < 0) fail("a negative stake of atom " + a.name);
      }
    }
    if (active_.empty() && !en.fl_Calc && !en.fl_Enter_num && en.ar_AtomsBestComb.size() != en.ar_Stat.size()) {
      fail(std::to_string(en.ar_AtomsBestComb.size()) + " selection rows for " + std::to_string(en.ar_Stat.size()) +
           " spins");
    }
  }

  bool timerOn(const char* name) const {
    try {
      return rt_.loop.timer(name).enabled();
    } catch (const std::out_of_range&) {
      return false;
    }
  }

  bool atRest() const {
    const TForm1& f = *form_;
    return active_.empty() && !rt_.loop.hasPendingInput() && f.engine.calc_busy == 0 && !f.engine.fl_Calc && f.busy_bot == 0 && f.ocr_busy == 0 &&
           f.flag_podbor == 0 && !timerOn("TimerOcr") && !timerOn("TimerGO") && !timerOn("TimerBotNet");
  }

  std::string describeBusy() const {
    const TForm1& f = *form_;
    std::ostringstream out;
    out << "(handlers running " << active_.size() << ", calc_busy " << f.engine.calc_busy << ", fl_Calc "
        << f.engine.fl_Calc << ", busy_bot " << f.busy_bot << ", ocr_busy " << f.ocr_busy << ", flag_podbor "
        << f.flag_podbor << ", reg_OCR " << f.reg_OCR << ", ready_OCR " << f.ready_OCR << ", TimerOcr "
        << timerOn("TimerOcr") << ", TimerGO " << timerOn("TimerGO") << ", TimerBotNet " << timerOn("TimerBotNet")
        << ", posts in flight " << http_->postsInFlight() << ", posts " << http_->posts().size() << ", x_mouse "
        << f.ocr.x_mouse << ", button " << mouse_->state().buttonDown << ")";
    return out.str();
  }

  // The records as the program holds them against a fresh engine given the same inputs.
  void checkAtRest() {
    checkAlways();
    const Engine& en = form_->engine;
    if (en.fl_Enter_num) return;  // an input waits for the next calculation: the records are stale by design
    if (en.ar_Stat.empty()) return;  // no spin, no calculation yet
    auto fresh = [&](int pass) {
      auto e = std::make_unique<Engine>();
      e->initAtoms(-1);
      e->initOVERALL();
      for (std::size_t i = 0; i < cAtoms_all; ++i) {
        e->Atoms[i].ready = en.Atoms[i].ready;
        e->Atom_DB[i].always_run = en.Atom_DB[i].always_run;
      }
      e->ar_Stat = en.ar_Stat;
      e->ar_AtomsBestComb = en.ar_AtomsBestComb;
      e->ar_AtomsTMP = en.ar_AtomsTMP;
      e->flag_StopWin = en.flag_StopWin;
      e->flag_Angry = en.flag_Angry;
      e->fl_Expert = en.fl_Expert;
      e->processCALC(pass);
      return e;
    };
    auto same = [&](const Engine& r) {
      if (r.Bets_OVERALL.credit != en.Bets_OVERALL.credit || r.Bets_OVERALL.bet_money_ar != en.Bets_OVERALL.bet_money_ar ||
          r.Bets_OVERALL.dynamics_ar != en.Bets_OVERALL.dynamics_ar || r.debuginfo != en.debuginfo) {
        return false;
      }
      for (std::size_t t = 0; t < cAtoms_click; ++t) {
        if (r.Atom_DB[t].credit != en.Atom_DB[t].credit || r.Atom_DB[t].bet_money_ar != en.Atom_DB[t].bet_money_ar) {
          return false;
        }
      }
      return true;
    };
    // The last calculation was either the main pass (each spin's own row) or a pass on the
    // current selection (a dashboard preview): the records must be one of the two.
    const auto main = fresh(1);
    if (!same(*main) && !same(*fresh(0))) {
      fail("the records differ from a replay from scratch of " + std::to_string(en.ar_Stat.size()) +
           " spins: credit " + std::to_string(en.Bets_OVERALL.credit) + ", replayed " +
           std::to_string(main->Bets_OVERALL.credit));
    }
    if (en.ar_Stat.size() > kCreditCheckMaxSpins || !same(*main)) return;
    // The overall credit adds up: what each spin paid on the previous advice minus what it staked.
    long long won = 0, staked = 0;
    Engine e;
    e.initAtoms(-1);
    e.initOVERALL();
    for (std::size_t i = 0; i < cAtoms_all; ++i) {
      e.Atoms[i].ready = en.Atoms[i].ready;
      e.Atom_DB[i].always_run = en.Atom_DB[i].always_run;
    }
    e.flag_StopWin = en.flag_StopWin;
    e.flag_Angry = en.flag_Angry;
    e.fl_Expert = en.fl_Expert;
    for (std::size_t k = 1; k <= en.ar_Stat.size(); ++k) {
      e.ar_Stat.assign(en.ar_Stat.begin(), en.ar_Stat.begin() + static_cast<long>(k));
      e.ar_AtomsBestComb.assign(en.ar_AtomsBestComb.begin(), en.ar_AtomsBestComb.begin() + static_cast<long>(k));
      e.processCALC(1);
      won += e.tekWinOverall;
      for (int chips : e.Bets_OVERALL.bet_money_ar) staked += chips;
    }
    if (e.Bets_OVERALL.credit != won - staked || e.Bets_OVERALL.credit != en.Bets_OVERALL.credit) {
      fail("the overall credit " + std::to_string(en.Bets_OVERALL.credit) + " is not its wins " + std::to_string(won) +
           " minus its stakes " + std::to_string(staked));
    }
  }

  const std::vector<StormEvent>& events_;
  scene::VirtualClock clock_;
  scene::Runtime rt_{clock_};
  std::shared_ptr<platform::FakeMouse> mouse_ = std::make_shared<platform::FakeMouse>();
  std::shared_ptr<platform::FakeHttp> http_ = std::make_shared<platform::FakeHttp>();
  std::unique_ptr<TForm1> form_;
  std::size_t next_ = 0;
  scene::Duration waitUntil_{0};
  std::vector<scene::Duration> active_;  // start times of the events whose handlers run, outermost first
  scene::Duration lastStackChange_{0};  // when the watchdog last saw progress
  std::tuple<std::size_t, int, int, std::size_t> lastProgress_{};
  std::size_t maxSpins_ = 0;
  std::size_t maxDepth_ = 0;
  std::size_t heldBack_ = 0;  // clicks queued behind input the loop held back (nested too deep)
};

std::optional<std::string> runStorm(const std::vector<StormEvent>& events) { return Storm(events).run(); }

// The shortest failing list the budget finds: whole chunks are dropped while the storm still fails
// (delta debugging, coarse to fine).
std::vector<StormEvent> shrink(std::vector<StormEvent> events, int budget) {
  std::size_t parts = 2;
  while (events.size() >= 2 && budget > 0) {
    const std::size_t chunk = (events.size() + parts - 1) / parts;
    bool dropped = false;
    for (std::size_t start = 0; start < events.size() && budget > 0; start += chunk) {
      std::vector<StormEvent> candidate(events.begin(), events.begin() + static_cast<long>(start));
      candidate.insert(candidate.end(), events.begin() + static_cast<long>(std::min(events.size(), start + chunk)),
                       events.end());
      --budget;
      if (runStorm(candidate)) {
        events = std::move(candidate);
        parts = std::max<std::size_t>(parts - 1, 2);
        dropped = true;
        break;
      }
    }
    if (!dropped) {
      if (parts >= events.size()) break;
      parts = std::min(events.size(), parts * 2);
    }
  }
  return events;
}

std::size_t envSize(const char* name, std::size_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? static_cast<std::size_t>(std::stoull(v)) : fallback;
}

TEST(ClickStorm, EveryInvariantHoldsThroughASeededStorm) {
  const auto seed = static_cast<std::uint32_t>(envSize("KORVEX_STORM_SEED", 20261213));
  const std::size_t count = envSize("KORVEX_STORM_EVENTS", 100000);
  const std::vector<StormEvent> events = randomEvents(seed, count);
  Storm storm(events);
  const auto fault = storm.run();
  if (fault) {
    const auto shortest = shrink(events, static_cast<int>(envSize("KORVEX_STORM_SHRINK_RUNS", 300)));
    std::ostringstream fixture;
    fixture << "# seed " << seed << ", " << count << " events: " << *runStorm(shortest) << "\n";
    for (const auto& e : shortest) fixture << toText(e) << "\n";
    FAIL() << "seed " << seed << ": " << *fault << "\nshortest failing list (" << shortest.size()
           << " events), save it under tests/app/fixtures/storm/:\n"
           << fixture.str();
  }
  // The storm reached what it was meant to reach: spins, and input handled inside waits.
  EXPECT_GT(storm.spinsEntered(), 5u);
  EXPECT_GT(storm.deepestNesting(), 2u);
  EXPECT_LE(storm.deepestNesting(), static_cast<std::size_t>(scene::EventLoop::kMaxInputDepth));
  std::cout << "storm: " << count << " events, longest history " << storm.spinsEntered() << ", deepest nesting "
            << storm.deepestNesting() << ", input held back " << storm.inputHeldBack() << " times\n";
}

TEST(ClickStorm, RecordedStormsStayMended) {
  const std::filesystem::path dir = std::filesystem::path(KORVEX_FIXTURES) / "storm";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    std::ifstream in(entry.path());
    const auto events = parseEvents(in);
    ASSERT_FALSE(events.empty()) << entry.path();
    Storm storm(events);
    const auto fault = storm.run();
    EXPECT_FALSE(fault) << entry.path().filename() << ": " << *fault;
    EXPECT_LE(storm.deepestNesting(), static_cast<std::size_t>(scene::EventLoop::kMaxInputDepth))
        << entry.path().filename();
    std::cout << entry.path().filename() << ": " << events.size() << " events, deepest nesting "
              << storm.deepestNesting() << ", input held back " << storm.inputHeldBack() << " times\n";
  }
  EXPECT_GT(files, 0u) << "no storm fixtures in " << dir;
}

TEST(ClickStorm, TheFixtureFormatReadsBackWhatItWrites) {
  const auto events = randomEvents(5, 300);
  std::stringstream text;
  for (const auto& e : events) text << toText(e) << "\n";
  const auto back = parseEvents(text);
  ASSERT_EQ(back.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(toText(back[i]), toText(events[i])) << i;
  std::istringstream repeated("repeat 2 click btnDel 0 0 ; mouse up\nwait 5\n");
  const auto five = parseEvents(repeated);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(toText(five[2]), "click btnDel 0 0");
  EXPECT_EQ(toText(five[3]), "mouse up");
  EXPECT_EQ(toText(five[4]), "wait 5");
  for (const char* bad : {"click", "mouse sideways", "reply maybe 3", "jump 4", "repeat click btnDel 0 0",
                          "wait 5 6"}) {
    std::istringstream in(bad);
    EXPECT_THROW(parseEvents(in), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace korvex::app
