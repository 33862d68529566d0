// Systems without the Linux socket tables: the owner of a listening socket
// cannot be found, and forwarding goes on as it always did.
#include "forwarding/listenerOwner.h"

listenerFinding findLoopbackListener(const char*, int, uid_t) {
  return {listenerOwner::unknown, 0};
}
