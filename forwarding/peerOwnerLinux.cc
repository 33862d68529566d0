// The owner of the far end of a loopback connection, from the Linux kernel's
// socket tables.
//
// A table line, after a header line, reads (fields split at blanks):
//   sl  local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt
//   uid timeout inode ...
// The local address is the address in hexadecimal, then ":" and the port in
// hexadecimal. The kernel prints an IPv4 address as one 32-bit word and an
// IPv6 address as four, each holding the address bytes in memory order and
// printed as a number of this machine's byte order; the remote address is
// written the same way. The state 0A is "listening"; uid is the socket
// owner's user id, as this process's user namespace sees it (a connection
// that its owner has closed and that waits out its time, TIME_WAIT, shows
// 0).
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "forwarding/peerOwner.h"
#include "util/pathText.h"
#include "util/posixFile.h"

namespace {

const unsigned kListening = 0x0A;

// Reads `text` as 1 to 8 hexadecimal digits and nothing else.
bool parseHex(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    result = result << 4 | digit;
  }
  *value = result;
  return true;
}

// Reads a decimal user id: digits only, no larger than a user id can be.
bool parseUid(const std::string& text, unsigned long* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result > 0xffffffffU) return false;
  *value = result;
  return true;
}

// Decodes an address as the table prints it, `words` 32-bit words of eight
// digits each, into `bytes` in network order.
bool parseAddress(const std::string& text, size_t words, unsigned char* bytes) {
  if (text.size() != words * 8) return false;
  for (size_t i = 0; i < words; i++) {
    uint32_t word;
    if (!parseHex(text.substr(i * 8, 8), &word)) return false;
    memcpy(bytes + i * 4, &word, 4);
  }
  return true;
}

// True when the IPv4 address `bytes` is 127.0.0.1.
bool isLoopbackV4(const unsigned char* bytes) {
  static const unsigned char loopback[4] = {127, 0, 0, 1};
  return memcmp(bytes, loopback, 4) == 0;
}

// True when the IPv6 address `bytes` is 127.0.0.1 mapped: ten zero bytes,
// two 0xff bytes, then 127.0.0.1.
bool isMappedLoopback(const unsigned char* bytes) {
  static const unsigned char zeros[10] = {};
  return memcmp(bytes, zeros, 10) == 0 && bytes[10] == 0xff &&
         bytes[11] == 0xff && isLoopbackV4(bytes + 12);
}

// Reads an "address:port" field of a table into `port`; true when the
// address is 127.0.0.1 (IPv4-mapped in the IPv6 table).
bool parseLoopbackEndpoint(const std::string& field, bool ipv6,
                           uint32_t* port) {
  size_t colon = field.rfind(':');
  unsigned char address[16];
  return colon != std::string::npos &&
         parseHex(field.substr(colon + 1), port) &&
         parseAddress(field.substr(0, colon), ipv6 ? 4 : 1, address) &&
         (ipv6 ? isMappedLoopback(address) : isLoopbackV4(address));
}

// Folds every socket of one table that is the far end of the connection
// from `clientPort` to `port` into `found`.
void scanTable(const std::string& table, bool ipv6, uint32_t port,
               uint32_t clientPort, uid_t user, peerFinding* found) {
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    std::vector<std::string> fields = words(table.substr(start, end - start));
    start = end + 1;
    // The header line, and whatever else is no socket, fails to parse.
    if (fields.size() < 8) continue;
    uint32_t localPort, remotePort, state;
    unsigned long owner;
    if (!parseLoopbackEndpoint(fields[1], ipv6, &localPort) ||
        localPort != port ||
        !parseLoopbackEndpoint(fields[2], ipv6, &remotePort) ||
        remotePort != clientPort || !parseHex(fields[3], &state) ||
        state == kListening || !parseUid(fields[7], &owner))
      continue;
    if (owner != (unsigned long)user) {
      if (found->owner != peerOwner::otherUser) found->uid = owner;
      found->owner = peerOwner::otherUser;
    } else if (found->owner == peerOwner::none) {
      found->owner = peerOwner::sameUser;
      found->uid = owner;
    }
  }
}

}  // namespace

peerFinding findConnectionPeer(const char* procRoot, int port, int clientPort,
                               uid_t user) {
  peerFinding found = {peerOwner::none, 0};
  bool readAny = false;
  const std::pair<const char*, bool> tables[] = {{"/net/tcp", false},
                                                 {"/net/tcp6", true}};
  for (const auto& [name, ipv6] : tables) {
    std::string table;
    if (!readWholeFile(std::string(procRoot) + name, &table)) continue;
    readAny = true;
    scanTable(table, ipv6, (uint32_t)port & 0xffff,
              (uint32_t)clientPort & 0xffff, user, &found);
  }
  if (!readAny) return {peerOwner::unknown, 0};
  return found;
}
