#include "util/parallelWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/strings.h"

TEST(doPiecesInParallel, doesEveryPieceOnceOnEveryThreadAsked) {
  for (unsigned threads : {1u, 3u, 20u}) {
    std::mutex lock;
    std::vector<int> done(50, 0);
    std::set<std::thread::id> workers;
    std::atomic<int> prepared(0);
    doPiecesInParallel(done.size(), threads, [&] {
      prepared++;
      return [&](size_t piece) {
        std::lock_guard<std::mutex> hold(lock);
        done[piece]++;
        workers.insert(std::this_thread::get_id());
      };
    });
    EXPECT_EQ(std::vector<int>(50, 1), done) << threads << " threads";
    EXPECT_LE(workers.size(), threads);
    EXPECT_LE(prepared.load(), (int)threads);
  }
  int calls = 0;
  doPiecesInParallel(0, 4, [&] {
    calls++;
    return [](size_t) { FAIL() << "no piece to do"; };
  });
  EXPECT_EQ(1, calls);
}

// Whatever a helper thread throws reaches the caller, which can report it:
// it must not end the process from the thread.
TEST(doPiecesInParallel, handsWhatAThreadThrowsToTheCaller) {
  EXPECT_THROW(doPiecesInParallel(100, 4,
                                  [] {
                                    return [](size_t piece) {
                                      if (piece == 57) throw std::bad_alloc();
                                    };
                                  }),
               std::bad_alloc);
  EXPECT_THROW(doPiecesInParallel(8, 4,
                                  []() -> pieceWork {
                                    throw std::runtime_error(
                                        "no buffer for this thread");
                                  }),
               std::runtime_error);
  EXPECT_EQ("piece 3 failed", thrownMessage([] {
              doPiecesInParallel(10, 3, [] {
                return [](size_t piece) {
                  if (piece == 3) throwMessage("piece %zu failed", piece);
                };
              });
            }));
}

// When several threads fail at once, one message comes back and the
// others' owned strings are freed (the sanitizer build's leak check sees
// any): each thread throws only once all four have started.
TEST(doPiecesInParallel, handsOnOneOfManyFailures) {
  std::atomic<int> started(0);
  std::string message = thrownMessage([&] {
    doPiecesInParallel(64, 4, [&] {
      started++;
      return [&](size_t piece) {
        auto bound =
            std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started < 4 && std::chrono::steady_clock::now() < bound)
          std::this_thread::yield();
        throwMessage("piece %zu failed", piece);
      };
    });
  });
  EXPECT_EQ(4, started.load());
  EXPECT_EQ(0u, message.find("piece ")) << message;
}

// After a failure the pieces not yet taken are left undone.
TEST(doPiecesInParallel, stopsTakingPiecesAfterAFailure) {
  std::atomic<size_t> done(0);
  EXPECT_THROW(doPiecesInParallel(100000, 1,
                                  [&] {
                                    return [&](size_t piece) {
                                      done++;
                                      if (piece == 10)
                                        throw std::runtime_error("stop");
                                    };
                                  }),
               std::runtime_error);
  EXPECT_EQ(11u, done.load());
}
