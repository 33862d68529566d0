/*
 * Checks findLoopbackListener against socket tables that the test writes itself and against the
 * machine's live /proc tables. Each table-driven case gets its own scratch directory holding
 * net/tcp and net/tcp6 as the case gives them. It asks about the case's port as user 1000 and
 * compares the owner, plus the uid for otherUser. The live test opens its own sockets and asks
 * once as its own user and once as that user plus one, so the same listener must read as sameUser
 * and then as otherUser.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "forwarding/listenerOwner.h"
#include "tests/support/testSupport.h"

namespace {

const char kTcpHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
    "retrnsmt   uid  timeout inode\n";
const char kTcp6Header[] =
    "  sl  local_address                         remote_address          "
    "              st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// One table line as the kernel writes it: `local` is the address and port
// field, `state` the state in hexadecimal (0A: listening).
std::string line(const std::string& local, const std::string& state,
                 const std::string& uid) {
  // The remote field takes the width of the local one: an IPv4 field such as 0100007F:1F90 has 13
  // characters and gets 00000000:0000, while an IPv6 field of 32 digits plus the port has 37 and
  // gets the 32-digit form.
  const std::string remote = local.size() > 13
                                 ? "00000000000000000000000000000000:0000"
                                 : "00000000:0000";
  // Split at blanks, the line reads sl, local, remote, state, the queue pair, the timer pair and
  // the retransmit count, and then the uid as the eighth field.
  return "   0: " + local + " " + remote + " " + state +
         " 00000000:00000000 00:00000000 00000000  " + uid +
         "        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

// The tables of one fixture; nullopt leaves the file out.
struct tables {
  // An empty string and nullopt differ: an empty string writes an empty file, which the cases
  // expect as none, while two nullopts leave both files out and are expected as unknown.
  std::optional<std::string> tcp, tcp6;
};

// The fixture addresses as a little-endian machine's kernel prints them:
// each 32-bit word of the address bytes as a number.
const char kLoopback[] = "0100007F";
const char kAny[] = "00000000";
const char kV6Any[] = "00000000000000000000000000000000";
const char kV6Loopback[] = "00000000000000000000000001000000";
const char kV6MappedLoopback[] = "0000000000000000FFFF00000100007F";
const char kV6MappedAny[] = "0000000000000000FFFF000000000000";

TEST(findLoopbackListener, readsTheOwnerOfTheListenerThatWouldTakeTheCall) {
  const uint16_t probe = 1;
  // The first byte of a uint16_t holding 1 is 1 only on a little-endian machine; elsewhere the
  // fixture digits would stand for other addresses, so the test is skipped.
  if (*reinterpret_cast<const unsigned char*>(&probe) != 1)
    GTEST_SKIP() << "the fixtures are written as a little-endian kernel "
                    "writes its tables";
  const std::string tcp = kTcpHeader, tcp6 = kTcp6Header;
  const std::string me = "1000", other = "1001";
  const std::string at = ":1F90";  // port 8080
  struct testCase {
    const char* name;
    tables fixture;
    listenerOwner expected;
    unsigned long otherUid = 0;
    // Most cases use 8080; one passes 8080 + 65536 = 73616, whose low 16 bits are again 8080
    // (1F90), and still expects the listener to be found.
    int port = 8080;
  };
  const testCase cases[] = {
      {"the user's own listener on 127.0.0.1",
       {tcp + line(kLoopback + at, "0A", me), tcp6},
       listenerOwner::sameUser},
      {"another user's listener on 0.0.0.0",
       {tcp + line(kAny + at, "0A", other), tcp6},
       listenerOwner::otherUser,
       1001},
      {"127.0.0.2 does not take connections to 127.0.0.1",
       {tcp + line("0200007F" + at, "0A", other), tcp6},
       listenerOwner::none},
      {"a connection on the port is no listener",
       {tcp + line(kLoopback + at, "01", other), tcp6},
       listenerOwner::none},
      {"a listener on another port",
       {tcp + line(kLoopback + std::string(":1F91"), "0A", other), tcp6},
       listenerOwner::none},
      {"one of two listeners belongs to another user",
       {tcp + line(kLoopback + at, "0A", me) + line(kAny + at, "0A", "33") +
            line(kAny + at, "0A", other),
        tcp6},
       listenerOwner::otherUser,
       33},
      {"another user on :: takes IPv4 connections too",
       {tcp, tcp6 + line(kV6Any + at, "0A", other)},
       listenerOwner::otherUser,
       1001},
      {"::1 takes no IPv4 connections",
       {tcp, tcp6 + line(kV6Loopback + at, "0A", other)},
       listenerOwner::none},
      {"::ffff:127.0.0.1 is 127.0.0.1",
       {tcp, tcp6 + line(kV6MappedLoopback + at, "0A", other)},
       listenerOwner::otherUser,
       1001},
      {"::ffff:0.0.0.0 is 0.0.0.0",
       {tcp, tcp6 + line(kV6MappedAny + at, "0A", other)},
       listenerOwner::otherUser,
       1001},
      {"the user's own listener on ::",
       {tcp, tcp6 + line(kV6Any + at, "0A", me)},
       listenerOwner::sameUser},
      {"IPv6 switched off: no tcp6 table",
       {tcp + line(kLoopback + at, "0A", me), std::nullopt},
       listenerOwner::sameUser},
      {"no tables at all: nothing is known",
       {std::nullopt, std::nullopt},
       listenerOwner::unknown},
      {"tables without sockets", {tcp, tcp6}, listenerOwner::none},
      {"empty tables", {"", ""}, listenerOwner::none},
      {"lower-case digits",
       {tcp + line("0100007f:1f90", "0a", me), tcp6},
       listenerOwner::sameUser},
      {"only the port's low 16 bits count",
       {tcp + line(kLoopback + at, "0A", other), tcp6},
       listenerOwner::otherUser,
       1001,
       8080 + 65536},
      {"lines that do not parse are skipped",
       {tcp + "garbage\n\n   0: 0100007F:1F90 00000000:0000 0A\n" +
            line("0100007G" + at, "0A", other) +
            line("100007F" + at, "0A", other) +
            line(kLoopback + std::string(":11F90"), "0A", other) +
            line(kLoopback + at, "0A", "10x1") +
            line(kLoopback + at, "0A", "-1") +
            line(kLoopback + at, "0A", "99999999999") +
            line(std::string(kLoopback) + "1F90", "0A", other) +
            line(kLoopback + at, "0A", me),
        tcp6 + line(kLoopback + at, "0A", other)},
       listenerOwner::sameUser},
      {"a last line without a line feed",
       {tcp + line(kLoopback + at, "0A", other).substr(0, 130), tcp6},
       listenerOwner::otherUser,
       1001},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDirectory root;
    // The fixture files go to net/tcp and net/tcp6 below the directory passed as the proc root, so
    // net/ is made first; a fresh directory per case leaves no table of an earlier case behind.
    ASSERT_EQ(0, mkdir((root / "net").c_str(), 0755));
    if (c.fixture.tcp) writeFile(root / "net/tcp", *c.fixture.tcp);
    if (c.fixture.tcp6) writeFile(root / "net/tcp6", *c.fixture.tcp6);

    // User 1000 is the fixtures' `me`; lines with 1001 or 33 belong to another user.
    listenerFinding found =
        findLoopbackListener(root.path().c_str(), c.port, 1000);

    EXPECT_EQ((int)c.expected, (int)found.owner);
    if (c.expected == listenerOwner::otherUser) {
      EXPECT_EQ(c.otherUid, found.otherUid);
    }
  }
}

// The live tables of this machine, with sockets of this test.
TEST(findLoopbackListener, findsTheTestsOwnSocketsInTheKernelsTables) {
  const uid_t me = getuid();
  {
    localSocket listening(true);
    listenerFinding found =
        findLoopbackListener("/proc", listening.getPort(), me);
    EXPECT_EQ((int)listenerOwner::sameUser, (int)found.owner);
    // Passing me + 1 makes the test's own listener another user's, and the reported uid must then
    // be the real one.
    found = findLoopbackListener("/proc", listening.getPort(), me + 1);
    EXPECT_EQ((int)listenerOwner::otherUser, (int)found.owner);
    EXPECT_EQ((unsigned long)me, found.otherUid);
  }
  {
    localSocket boundOnly(false);
    EXPECT_EQ(
        (int)listenerOwner::none,
        (int)findLoopbackListener("/proc", boundOnly.getPort(), me + 1).owner);
  }
  // A listener on the IPv6 unspecified address also takes 127.0.0.1.
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) GTEST_SKIP() << "no IPv6 here";
  struct sockaddr_in6 address = {};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  socklen_t length = sizeof address;
  // The port field is zero, so bind picks a free port, which getsockname reads back for the query.
  ASSERT_EQ(0, bind(fd, (struct sockaddr*)&address, length));
  ASSERT_EQ(0, getsockname(fd, (struct sockaddr*)&address, &length));
  ASSERT_EQ(0, listen(fd, 1));
  listenerFinding found =
      findLoopbackListener("/proc", ntohs(address.sin6_port), me + 1);
  EXPECT_EQ((int)listenerOwner::otherUser, (int)found.owner);
  close(fd);
}

}  // namespace
