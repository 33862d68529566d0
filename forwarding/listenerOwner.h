// Who listens for TCP connections to 127.0.0.1 on a port. Forwarding sends
// file paths to whatever accepts there; on a shared machine that may be
// another user's program, which bound the port first. So the launcher looks
// at the listening socket's owner before it sends.
#ifndef LAUNCHER_FORWARDING_LISTENEROWNER_H
#define LAUNCHER_FORWARDING_LISTENEROWNER_H

#include <sys/types.h>

enum class listenerOwner {
  unknown,    // the system's socket tables cannot be read
  none,       // no listening socket would take the connection
  sameUser,   // every socket that would take it belongs to the user
  otherUser,  // at least one belongs to another user
};

struct listenerFinding {
  listenerOwner owner;
  unsigned long otherUid;  // with otherUser: the first such owner's user id
};

// Reads the kernel's socket tables `procRoot`/net/tcp and `procRoot`/net/tcp6
// (`procRoot` is "/proc"; tests pass a directory of fixtures). A socket
// counts when it listens on `port` (its low 16 bits, as forwarding uses)
// at an address where a connection to 127.0.0.1 arrives: 127.0.0.1 or
// 0.0.0.0; in tcp6 the unspecified address, which takes IPv4 connections
// unless it is IPv6-only (the table does not tell, so it counts), or the
// IPv4-mapped ::ffff:127.0.0.1 and ::ffff:0.0.0.0. Its owner is compared
// with `user`. Lines that do not parse are skipped; a missing tcp6 table
// (IPv6 switched off) is no failure. Returns unknown only when neither
// table can be read.
//
// Linux reads the tables (listenerOwnerLinux.cc); other systems have none
// and always answer unknown (listenerOwnerOther.cc).
listenerFinding findLoopbackListener(const char* procRoot, int port,
                                     uid_t user);

// True when forwarding to 127.0.0.1:`port` may go ahead: always, unless a
// socket of another user than the process's real user listens there. When
// it may not, says so on standard error under "+DEBUG", as the other
// forwarding failures do.
bool mayForwardTo(int port);

#endif
