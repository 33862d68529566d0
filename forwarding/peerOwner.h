// Who owns the far end of a TCP connection to 127.0.0.1. Forwarding sends
// file paths to whatever accepted its connection; on a shared machine that
// may be another user's program, which took the port first. A look at the
// listening socket before connecting leaves a moment in which the listener
// can change; so the launcher connects first and then looks at the socket
// that took the connection, which the listener's owner owns and which no
// longer changes, before it sends anything.
//
// Design: docs/security.md.
#ifndef LAUNCHER_FORWARDING_PEEROWNER_H
#define LAUNCHER_FORWARDING_PEEROWNER_H

#include <sys/types.h>

enum class peerOwner {
  unknown,    // the system's socket tables cannot be read
  none,       // no socket of the tables is the far end of the connection
  sameUser,   // the far end belongs to the user
  otherUser,  // it belongs to another user
};

struct peerFinding {
  peerOwner owner;
  unsigned long uid;  // with sameUser and otherUser: the owner's user id
};

// Reads the kernel's socket tables `procRoot`/net/tcp and
// `procRoot`/net/tcp6 (`procRoot` is "/proc"; tests pass a directory of
// fixtures) for the far end of the connection from 127.0.0.1:`clientPort`
// to 127.0.0.1:`port` (the low 16 bits of each): a socket whose local
// address is 127.0.0.1:`port` and whose remote address is
// 127.0.0.1:`clientPort`, in any state but listening (a connection not yet
// accepted is listed too); in tcp6 the same addresses IPv4-mapped
// (::ffff:127.0.0.1), as a listener on the IPv6 unspecified address
// receives IPv4 connections. Its owner is compared with `user`; should
// several sockets match, one of another user decides. Lines that do not
// parse are skipped; a missing tcp6 table (IPv6 switched off) is no
// failure. Returns unknown only when neither table can be read.
//
// Linux reads the tables (peerOwnerLinux.cc); other systems have none and
// always answer unknown (peerOwnerOther.cc).
peerFinding findConnectionPeer(const char* procRoot, int port, int clientPort,
                               uid_t user);

#endif
