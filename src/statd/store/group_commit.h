// Reports that arrive together are written in one transaction. A database makes a commit durable
// with a flush to disk that takes about a millisecond whatever it holds; committing each report
// alone caps a server at one report per flush. Here the first caller that finds no write under way
// writes every report then waiting (up to a batch's size), and each caller returns once the
// transaction holding its report has committed, or throws what that transaction failed with (the
// same kind and message): an acknowledged report is on disk exactly as before, and many share a
// flush.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "report_store.h"

namespace korvex::statd {

class GroupCommit {
 public:
  // Writes the reports in one transaction, committed when it returns; throws when it is not.
  using WriteBatch = std::function<void(const std::vector<const StoredReport*>&)>;

  explicit GroupCommit(WriteBatch write, std::size_t maxBatch = 256)
      : write_(std::move(write)), maxBatch_(maxBatch) {}

  // Any thread: returns once the report is committed.
  void add(const StoredReport& report) {
    Pending me{.report = &report, .done = false, .failure = Failure::None, .why = {}};
    std::unique_lock lock(m_);
    waiting_.push_back(&me);
    while (!me.done) {
      if (writing_) {
        written_.wait(lock);
        continue;
      }
      writing_ = true;
      const std::size_t n = std::min(waiting_.size(), maxBatch_);
      std::vector<Pending*> batch(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n));
      waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n));
      lock.unlock();
      Failure failure = Failure::None;
      std::string why;
      try {
        std::vector<const StoredReport*> reports;
        reports.reserve(batch.size());
        for (const Pending* p : batch) reports.push_back(p->report);
        write_(reports);
      } catch (const StoreUnavailable& e) {
        failure = Failure::Unavailable, why = e.what();
      } catch (const std::exception& e) {
        failure = Failure::Other, why = e.what();
      } catch (...) {
        failure = Failure::Other, why = "database: unknown failure";
      }
      lock.lock();
      for (Pending* p : batch) {
        p->failure = failure;
        p->why = why;
        p->done = true;
      }
      writing_ = false;
      written_.notify_all();
    }
    // Each caller throws an exception of its own: one shared object rethrown on several threads
    // would be caught and released by all of them at once.
    if (me.failure == Failure::Unavailable) throw StoreUnavailable(me.why);
    if (me.failure == Failure::Other) throw std::runtime_error(me.why);
  }

 private:
  enum class Failure { None, Unavailable, Other };
  struct Pending {
    const StoredReport* report;
    bool done = false;
    Failure failure = Failure::None;
    std::string why;
  };

  WriteBatch write_;
  std::size_t maxBatch_;
  std::mutex m_;
  std::condition_variable written_;
  std::vector<Pending*> waiting_;  // in the order they came
  bool writing_ = false;
};

}  // namespace korvex::statd
