/*
 * Tests sendCommand against real sockets on 127.0.0.1. A receivingSocket accepts one connection on
 * a background thread and collects its bytes. capturedOutput records the "+DEBUG" trace, and
 * brokenPipeCounter turns any SIGPIPE into a count instead of an ended test.
 */
#include "forwarding/forwardClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/testSupport.h"
#include "util/processGlobals.h"
#include "util/strings.h"

namespace {

// Counts SIGPIPE instead of letting it end the test.
volatile sig_atomic_t brokenPipes = 0;
// Touches only a volatile sig_atomic_t, as a signal handler may.
void countBrokenPipe(int) { brokenPipes = brokenPipes + 1; }

class brokenPipeCounter {
 public:
  brokenPipeCounter() {
    brokenPipes = 0;
    struct sigaction action = {};
    action.sa_handler = countBrokenPipe;
    // Saves the previous action so that the destructor can restore it for later tests.
    sigaction(SIGPIPE, &action, &previous);
  }
  ~brokenPipeCounter() { sigaction(SIGPIPE, &previous, nullptr); }
  int count() const { return brokenPipes; }

 private:
  struct sigaction previous;
};

// A TCP socket bound to a free port of 127.0.0.1; listening only when asked.
class receivingSocket : public localSocket {
 public:
  explicit receivingSocket(bool listening) : localSocket(listening) {}
  // Joining here keeps the thread from outliving the members it writes; a std::thread still
  // joinable when destroyed ends the process.
  ~receivingSocket() {
    if (reader.joinable()) reader.join();
  }

  // Accepts one connection in the background and collects its bytes until
  // the sender closes it.
  void receiveOne() {
    reader = std::thread([this] {
      struct pollfd waiting = {descriptor(), POLLIN, 0};
      // Waits at most 60 seconds, so a sender that never connects leaves "accepted" false instead
      // of hanging the test.
      if (poll(&waiting, 1, 60000) != 1) return;
      int connection = accept(descriptor(), nullptr, nullptr);
      if (connection < 0) return;
      char buffer[65536];
      ssize_t n;
      // Reads until end of file, which arrives only once the sender closes; EINTR retries the
      // read.
      while ((n = read(connection, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        received.append(buffer, n);
      }
      accepted = true;
      close(connection);
    });
  }

  // What the connection carried; waits for its end.
  std::string message() {
    if (reader.joinable()) reader.join();
    // Read only after the join, so the thread's writes are visible here.
    return accepted ? received : "<no connection>";
  }

 private:
  std::thread reader;
  bool accepted = false;
  std::string received;
};

TEST(sendCommand, sendsExactlyTheTextOverOneConnection) {
  // A 1 MiB text cycling through 23 letters, far larger than the 65536-byte read buffer. The
  // receiver reassembles it over many reads, so a lost or reordered chunk shows.
  std::string large(1 << 20, 'x');
  for (size_t i = 0; i < large.size(); i++) large[i] = (char)('a' + i % 23);
  struct testCase {
    std::string text;
    int portOffset;
  };
  const testCase cases[] = {
      {"open /home/u/notes/a.txt", 0},
      {"open /tmp/caf\xc3\xa9 with  spaces\r\n", 0},
      {"", 0},
      {large, 0},
      // Only the low 16 bits of the port count.
      {"open /x", 65536},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    receivingSocket server(true);
    server.receiveOne();
    // With portOffset 65536 the port passed is the real port plus 65536. sendCommand keeps only
    // the low 16 bits, so it still reaches this listener.
    EXPECT_EQ(1, sendCommand("127.0.0.1", server.getPort() + c.portOffset,
                             c.text.c_str()));
    EXPECT_EQ(c.text, server.message());
  }
}

TEST(sendCommand, tracesTheTextUnderDebug) {
  scratchDirectory scratch;
  receivingSocket server(true);
  server.receiveOne();
  debugTrace on;
  capturedOutput out(1, scratch / "out");
  capturedOutput err(2, scratch / "err");
  EXPECT_EQ(1, sendCommand("127.0.0.1", server.getPort(), "open /a b"));
  EXPECT_EQ("sendCommand open /a b\n", out.finish());
  EXPECT_EQ("", err.finish());
  EXPECT_EQ("open /a b", server.message());
}

TEST(sendCommand, failsQuietlyWhenNothingListens) {
  for (int debugging : {0, 1}) {
    SCOPED_TRACE(debugging);
    scratchDirectory scratch;
    // Bound but not listening: connections to it are refused.
    receivingSocket closed(false);
    brokenPipeCounter pipes;
    int result;
    std::string out, err;
    {
      debugTrace on(debugging);
      capturedOutput capturedOut(1, scratch / "out");
      capturedOutput capturedErr(2, scratch / "err");
      result = sendCommand("127.0.0.1", closed.getPort(), "open /x");
      out = capturedOut.finish();
      err = capturedErr.finish();
    }
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, pipes.count());
    EXPECT_EQ(debugging ? "sendCommand open /x\n" : "", out);
    EXPECT_EQ(debugging ? "Can't send message\n" : "", err);
  }
}

}  // namespace
