/*
 * Decides whether forwarding may proceed from the loopback listener's owner. Unknown, none and
 * sameUser all allow it; only otherUser refuses.
 */
#include "forwarding/listenerOwner.h"

#include <unistd.h>

#include <cstdio>

#include "util/processGlobals.h"

bool mayForwardTo(int port) {
  uid_t user = getuid();
  listenerFinding found = findLoopbackListener("/proc", port, user);
  if (found.owner != listenerOwner::otherUser) return true;
  if (debug)
    fprintf(stderr,
            "Not forwarding: the socket listening on port %d belongs to user "
            "%lu, not to user %lu\n",
            port & 0xffff, found.otherUid, (unsigned long)user);
  return false;
}
