#include "util/parallelWork.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

unsigned workThreads() {
  unsigned processors = std::thread::hardware_concurrency();
  if (processors == 0) return 1;
  return processors > 8 ? 8 : processors;
}

void doPiecesInParallel(size_t count, unsigned threads,
                        const std::function<pieceWork()>& newWorker) {
  std::atomic<size_t> next(0);
  std::atomic<bool> failed(false);
  std::mutex failureLock;
  std::exception_ptr failure;
  auto work = [&]() {
    try {
      pieceWork worker = newWorker();
      for (size_t piece = next++; piece < count && !failed; piece = next++)
        worker(piece);
    } catch (...) {
      std::lock_guard<std::mutex> hold(failureLock);
      failed = true;
      if (!failure) {
        failure = std::current_exception();
      } else {
        // Only the first failure is handed on: a later message string,
        // which its thrower passed to whoever catches it, is freed here.
        try {
          throw;
        } catch (char* message) {
          delete[] message;
        } catch (...) {
        }
      }
    }
  };
  if (threads < 1) threads = 1;
  if (threads > count) threads = count == 0 ? 1 : (unsigned)count;
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; t++) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the work is done all the same
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}
