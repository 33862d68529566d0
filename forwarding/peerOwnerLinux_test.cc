#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "forwarding/peerOwner.h"
#include "tests/support/testSupport.h"

namespace {

const char kTcpHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
    "retrnsmt   uid  timeout inode\n";
const char kTcp6Header[] =
    "  sl  local_address                         remote_address          "
    "              st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// One table line as the kernel writes it: `local` and `remote` are the
// address and port fields, `state` the state in hexadecimal (01:
// established, 0A: listening).
std::string line(const std::string& local, const std::string& remote,
                 const std::string& state, const std::string& uid) {
  // Split at blanks, the uid is the eighth field, index 7, which is where scanTable reads it.
  return "   0: " + local + " " + remote + " " + state +
         " 00000000:00000000 00:00000000 00000000  " + uid +
         "        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

// The tables of one fixture; nullopt leaves the file out.
struct tables {
  std::optional<std::string> tcp, tcp6;
};

// The fixture addresses as a little-endian machine's kernel prints them:
// each 32-bit word of the address bytes as a number.
const char kLoopback[] = "0100007F";
const char kAny[] = "00000000";
const char kV6Loopback[] = "00000000000000000000000001000000";
const char kV6MappedLoopback[] = "0000000000000000FFFF00000100007F";

TEST(findConnectionPeer, readsTheOwnerOfTheSocketThatTookTheConnection) {
  const uint16_t probe = 1;
  if (*reinterpret_cast<const unsigned char*>(&probe) != 1)
    GTEST_SKIP() << "the fixtures are written as a little-endian kernel "
                    "writes its tables";
  const std::string tcp = kTcpHeader, tcp6 = kTcp6Header;
  const std::string me = "1000", other = "1001";
  // The connection from port 40000 (9C40) to port 8080 (1F90).
  const std::string server = std::string(kLoopback) + ":1F90";
  const std::string client = std::string(kLoopback) + ":9C40";
  const std::string server6 = std::string(kV6MappedLoopback) + ":1F90";
  const std::string client6 = std::string(kV6MappedLoopback) + ":9C40";
  const std::string listener = std::string(kAny) + ":1F90";
  const std::string nowhere = std::string(kAny) + ":0000";
  // The client's own end, always of the user.
  const std::string ours = line(client, server, "01", me);
  struct testCase {
    const char* name;
    tables fixture;
    peerOwner expected;
    // Checked for sameUser and for otherUser.
    unsigned long uid = 0;
    int port = 8080;
  };
  const testCase cases[] = {
      {"the user's own instance took it",
       {tcp + line(listener, nowhere, "0A", other) + ours +
            line(server, client, "01", me),
        tcp6},
       peerOwner::sameUser,
       1000},
      {"another user's program took it, whoever listens now",
       {tcp + line(listener, nowhere, "0A", me) + ours +
            line(server, client, "01", other),
        tcp6},
       peerOwner::otherUser,
       1001},
      {"not accepted yet: the listener's queue holds it",
       {tcp + ours + line(server, client, "03", other), tcp6},
       peerOwner::otherUser,
       1001},
      {"closed by its owner, waiting out its time: root's",
       {tcp + ours + line(server, client, "06", "0"), tcp6},
       peerOwner::otherUser,
       0},
      {"gone: only the client's end is left",
       {tcp + ours + line(listener, nowhere, "0A", me), tcp6},
       peerOwner::none},
      {"another connection to the port is not this one",
       {tcp + ours +
            line(server, std::string(kLoopback) + ":9C41", "01", other) +
            line(server, client, "01", me),
        tcp6},
       peerOwner::sameUser,
       1000},
      {"a connection from another address is not this one",
       {tcp + line(server, "0200007F:9C40", "01", other), tcp6},
       peerOwner::none},
      {"a listener is no far end",
       {tcp + line(server, client, "0A", other), tcp6},
       peerOwner::none},
      {"a listener on :: took it as IPv4-mapped",
       {tcp + ours, tcp6 + line(server6, client6, "01", other)},
       peerOwner::otherUser,
       1001},
      {"::1 is not 127.0.0.1",
       {tcp + ours,
        tcp6 + line(std::string(kV6Loopback) + ":1F90",
                    std::string(kV6Loopback) + ":9C40", "01", other)},
       peerOwner::none},
      {"IPv6 switched off: no tcp6 table",
       {tcp + ours + line(server, client, "01", me), std::nullopt},
       peerOwner::sameUser,
       1000},
      {"no tables at all: nothing is known",
       {std::nullopt, std::nullopt},
       peerOwner::unknown},
      {"empty tables", {"", ""}, peerOwner::none},
      {"lower-case digits",
       {tcp + line("0100007f:1f90", "0100007f:9c40", "01", me), tcp6},
       peerOwner::sameUser,
       1000},
      {"only the ports' low 16 bits count",
       {tcp + line(server, client, "01", other), tcp6},
       peerOwner::otherUser,
       1001,
       8080 + 65536},
      {"lines that do not parse are skipped",
       {tcp + "garbage\n\n   0: 0100007F:1F90 0100007F:9C40 01\n" +
            line("0100007G:1F90", client, "01", other) +
            line(server, "100007F:9C40", "01", other) +
            line(server, client, "01", "10x1") +
            line(server, client, "01", "-1") +
            line(server, client, "01", "99999999999") +
            line(server, std::string(kLoopback) + "9C40", "01", other) +
            line(server, client, "01", me),
        tcp6},
       peerOwner::sameUser,
       1000},
      {"a last line without a line feed",
       {tcp + line(server, client, "01", other).substr(0, 130), tcp6},
       peerOwner::otherUser,
       1001},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDirectory root;
    ASSERT_EQ(0, mkdir((root / "net").c_str(), 0755));
    if (c.fixture.tcp) writeFile(root / "net/tcp", *c.fixture.tcp);
    if (c.fixture.tcp6) writeFile(root / "net/tcp6", *c.fixture.tcp6);

    // With port 8080 + 65536 = 73616, the & 0xffff in findConnectionPeer gives 8080 again, so the
    // same 1F90 lines match.
    peerFinding found =
        findConnectionPeer(root.path().c_str(), c.port, 40000, 1000);

    EXPECT_EQ((int)c.expected, (int)found.owner);
    if (c.expected == peerOwner::otherUser ||
        c.expected == peerOwner::sameUser) {
      EXPECT_EQ(c.uid, found.uid);
    }
  }
}

// The live tables of this machine: a connection of this test to its own
// listener, on 127.0.0.1 and on the IPv6 unspecified address.
TEST(findConnectionPeer, findsTheFarEndOfTheTestsOwnConnection) {
  const uid_t me = getuid();
  auto connected = [](int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(0, connect(fd, (struct sockaddr*)&address, sizeof address));
    socklen_t length = sizeof address;
    getsockname(fd, (struct sockaddr*)&address, &length);
    return std::make_pair(fd, (int)ntohs(address.sin_port));
  };
  {
    localSocket listening(true);
    auto [fd, clientPort] = connected(listening.getPort());
    // Both ends belong to this process, so asked as its own user the far end is sameUser, and
    // asked as me + 1 it is otherUser with uid me.
    peerFinding found =
        findConnectionPeer("/proc", listening.getPort(), clientPort, me);
    EXPECT_EQ((int)peerOwner::sameUser, (int)found.owner);
    found =
        findConnectionPeer("/proc", listening.getPort(), clientPort, me + 1);
    EXPECT_EQ((int)peerOwner::otherUser, (int)found.owner);
    EXPECT_EQ((unsigned long)me, found.uid);
    close(fd);
  }
  int listener = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) GTEST_SKIP() << "no IPv6 here";
  struct sockaddr_in6 address = {};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  socklen_t length = sizeof address;
  // Port zero lets bind choose; getsockname then gives the port the IPv4 client connects to.
  ASSERT_EQ(0, bind(listener, (struct sockaddr*)&address, length));
  ASSERT_EQ(0, getsockname(listener, (struct sockaddr*)&address, &length));
  ASSERT_EQ(0, listen(listener, 1));
  int port = ntohs(address.sin6_port);
  auto [fd, clientPort] = connected(port);
  // The listener never accepts, so the far end is a queued connection under a listener on ::;
  // asked as me + 1, it must still be found as another user's.
  peerFinding found = findConnectionPeer("/proc", port, clientPort, me + 1);
  EXPECT_EQ((int)peerOwner::otherUser, (int)found.owner);
  close(fd);
  close(listener);
}

}  // namespace
