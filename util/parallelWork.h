// Work cut into numbered pieces and done on several threads at once, with
// whatever one of them throws handed back to the caller: an exception
// never ends the process from a thread of its own.
#ifndef LAUNCHER_UTIL_PARALLELWORK_H
#define LAUNCHER_UTIL_PARALLELWORK_H

#include <cstddef>
#include <functional>

// The threads worth using for work on every processor: one per
// processor, at most 8.
unsigned workThreads();

// What one thread does with each piece it takes: called with the piece's
// number.
typedef std::function<void(size_t piece)> pieceWork;

// Does pieces 0 to `count` - 1, each once, on up to `threads` threads: the
// calling thread and helpers started here (fewer when the system starts no
// more; the work gets done all the same). `newWorker` is called once on
// each thread before its first piece and returns what that thread does
// with a piece, so that each can hold buffers of its own. The first
// exception that a worker (or `newWorker`) throws stops the pieces not yet
// taken and is thrown again here, on the calling thread, once every helper
// has ended; whatever it is, a message string or a standard exception.
// Message strings that other threads throw meanwhile are freed.
void doPiecesInParallel(size_t count, unsigned threads,
                        const std::function<pieceWork()>& newWorker);

#endif
