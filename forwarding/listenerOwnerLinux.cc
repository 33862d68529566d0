// The owner of a listening socket, from the Linux kernel's socket tables.
//
// A table line, after a header line, reads (fields split at blanks):
//   sl  local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt
//   uid timeout inode ...
// The local address is the address in hexadecimal, then ":" and the port in
// hexadecimal. The kernel prints an IPv4 address as one 32-bit word and an
// IPv6 address as four, each holding the address bytes in memory order and
// printed as a number of this machine's byte order. The state 0A is
// "listening"; uid is the socket owner's user id, as this process's user
// namespace sees it.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "forwarding/listenerOwner.h"
#include "util/posixFile.h"

namespace {

const unsigned kListening = 0x0A;

// The blank-separated fields of `line`.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = line.find_first_not_of(" \t");
  while (at != std::string::npos) {
    size_t end = line.find_first_of(" \t", at);
    fields.push_back(line.substr(at, end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
  }
  return fields;
}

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

// True when a socket bound to the IPv4 address `bytes` takes connections to
// 127.0.0.1.
bool takesLoopbackV4(const unsigned char* bytes) {
  static const unsigned char loopback[4] = {127, 0, 0, 1};
  static const unsigned char any[4] = {0, 0, 0, 0};
  return memcmp(bytes, loopback, 4) == 0 || memcmp(bytes, any, 4) == 0;
}

// The same for a socket of the IPv6 table.
bool takesLoopbackV6(const unsigned char* bytes) {
  static const unsigned char zeros[16] = {};
  if (memcmp(bytes, zeros, 16) == 0) return true;
  // An IPv4-mapped address: ten zero bytes, two 0xff bytes, the IPv4 address.
  bool mapped =
      memcmp(bytes, zeros, 10) == 0 && bytes[10] == 0xff && bytes[11] == 0xff;
  return mapped && takesLoopbackV4(bytes + 12);
}

// Folds every listening socket of one table that takes connections to
// 127.0.0.1:`port` into `found`.
void scanTable(const std::string& table, bool ipv6, uint32_t port, uid_t user,
               listenerFinding* found) {
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    std::vector<std::string> fields =
        fieldsOf(table.substr(start, end - start));
    start = end + 1;
    // The header line, and whatever else is no socket, fails to parse.
    if (fields.size() < 8) continue;
    const std::string& local = fields[1];
    size_t colon = local.rfind(':');
    uint32_t localPort, state;
    unsigned long owner;
    unsigned char address[16];
    if (colon == std::string::npos ||
        !parseHex(local.substr(colon + 1), &localPort) || localPort != port ||
        !parseHex(fields[3], &state) || state != kListening ||
        !parseAddress(local.substr(0, colon), ipv6 ? 4 : 1, address) ||
        !(ipv6 ? takesLoopbackV6(address) : takesLoopbackV4(address)) ||
        !parseUid(fields[7], &owner))
      continue;
    if (owner != (unsigned long)user) {
      if (found->owner != listenerOwner::otherUser) found->otherUid = owner;
      found->owner = listenerOwner::otherUser;
    } else if (found->owner == listenerOwner::none) {
      found->owner = listenerOwner::sameUser;
    }
  }
}

}  // namespace

listenerFinding findLoopbackListener(const char* procRoot, int port,
                                     uid_t user) {
  listenerFinding found = {listenerOwner::none, 0};
  bool readAny = false;
  const std::pair<const char*, bool> tables[] = {{"/net/tcp", false},
                                                 {"/net/tcp6", true}};
  for (const auto& [name, ipv6] : tables) {
    std::string table;
    if (!readWholeFile(std::string(procRoot) + name, &table)) continue;
    readAny = true;
    scanTable(table, ipv6, (uint32_t)port & 0xffff, user, &found);
  }
  if (!readAny) return {listenerOwner::unknown, 0};
  return found;
}
