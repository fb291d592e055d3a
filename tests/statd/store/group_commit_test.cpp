// Group commit: reports added from many threads at once are each written exactly once, many to a
// transaction, and a transaction that fails fails exactly the callers whose reports it held.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "statd/store/group_commit.h"

namespace korvex::statd {
namespace {

TEST(GroupCommit, EveryReportIsWrittenOnceAndAFailedBatchFailsExactlyItsCallers) {
  constexpr int kThreads = 16;
  constexpr int kPerThread = 40;
  std::mutex m;
  std::map<std::string, int> written;  // report id → times written
  std::set<std::string> inFailedBatches;
  std::size_t largestBatch = 0;
  GroupCommit commits([&](const std::vector<const StoredReport*>& batch) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // a flush to disk
    std::lock_guard lock(m);
    largestBatch = std::max(largestBatch, batch.size());
    bool bad = false;
    for (const StoredReport* r : batch) bad = bad || r->debug == "bad";
    if (bad) {
      for (const StoredReport* r : batch) inFailedBatches.insert(r->id);
      throw std::runtime_error("database: disk full");
    }
    for (const StoredReport* r : batch) ++written[r->id];
  });

  std::mutex resultsMutex;
  std::set<std::string> acknowledged, refused;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        StoredReport r;
        r.id = std::to_string(t) + "/" + std::to_string(i);
        r.debug = (t == 3 && i % 10 == 0) ? "bad" : "ok";
        try {
          commits.add(r);
          std::lock_guard lock(resultsMutex);
          acknowledged.insert(r.id);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "database: disk full");
          std::lock_guard lock(resultsMutex);
          refused.insert(r.id);
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  EXPECT_EQ(acknowledged.size() + refused.size(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(refused, inFailedBatches) << "a caller told of a failure its report was not in, or not told";
  EXPECT_GE(refused.size(), 4u) << "each bad report fails its own batch at least";
  for (const std::string& id : acknowledged) EXPECT_EQ(written[id], 1) << id;
  for (const std::string& id : refused) EXPECT_EQ(written.count(id), 0u) << id;
  EXPECT_GT(largestBatch, 1u) << "reports waiting together share a transaction";
}

}  // namespace
}  // namespace korvex::statd
