// Systems without the Linux socket tables: the owner of the far end of a
// connection cannot be found, and forwarding goes on as it always did.
#include "forwarding/peerOwner.h"

peerFinding findConnectionPeer(const char*, int, int, uid_t) {
  return {peerOwner::unknown, 0};
}
