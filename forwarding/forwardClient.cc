#include "forwarding/forwardClient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "forwarding/peerOwner.h"
#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/posixFile.h"
#include "util/processGlobals.h"
#include "util/stringArray.h"
#include "util/strings.h"

namespace {

void socketFailure(const char* message) {
  if (debug) fputs(message, stderr);
}

// Milliseconds of the monotonic clock.
long long now() {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return (long long)time.tv_sec * 1000 + time.tv_nsec / 1000000;
}

// Connects `fd` (blocking) to `address` within `milliseconds`, and leaves
// it blocking again. A listener whose queue is full never answers, so the
// connection is made without blocking and awaited for that long at most.
bool connectWithin(int fd, const struct sockaddr_in& address,
                   int milliseconds) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) return false;
    long long deadline = now() + milliseconds;
    struct pollfd writable = {fd, POLLOUT, 0};
    int ready;
    do {
      long long left = deadline - now();
      ready = poll(&writable, 1, left > 0 ? (int)left : 0);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    if (ready != 1 ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0)
      return false;
  }
  return fcntl(fd, F_SETFL, flags) == 0;
}

// True when the connection `fd` to `port` may carry the message: its far
// end belongs to the real user, or the socket tables cannot tell. Says why
// not under "+DEBUG".
bool peerIsTheUsers(int fd, int port) {
  struct sockaddr_in local;
  socklen_t length = sizeof local;
  if (getsockname(fd, (struct sockaddr*)&local, &length) != 0) return false;
  int clientPort = ntohs(local.sin_port);
  // With nothing listening, the kernel can connect a socket to itself when
  // it happens to get the port it calls: that is no running instance.
  if (clientPort == (port & 0xffff)) return false;
  uid_t user = getuid();
  peerFinding found = findConnectionPeer("/proc", port, clientPort, user);
  if (found.owner == peerOwner::sameUser || found.owner == peerOwner::unknown)
    return true;
  if (!debug) return false;
  if (found.owner == peerOwner::otherUser)
    fprintf(stderr,
            "Not forwarding: the socket that took the connection on port %d "
            "belongs to user %lu, not to user %lu\n",
            port & 0xffff, found.uid, (unsigned long)user);
  else
    fprintf(stderr,
            "Not forwarding: the connection on port %d is not in the "
            "kernel's socket tables\n",
            port & 0xffff);
  return false;
}

}  // namespace

int sendCommand(const char* host, int port, const char* text) {
  if (debug) {
    printf("sendCommand %s\n", text);
    fflush(stdout);
  }
  // The host is a numeric address ("127.0.0.1"): converted, not looked
  // up, so that no name service is loaded.
  struct in_addr hostAddress;
  if (inet_pton(AF_INET, host, &hostAddress) != 1) return 0;
  fileDescriptor connection(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int fd = connection.get();
  if (fd < 0) {
    socketFailure("Can't create socket\n");
    return 0;
  }
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((uint16_t)(port & 0xffff));
  address.sin_addr = hostAddress;
  if (!connectWithin(fd, address, kForwardConnectMilliseconds)) {
    // A failed connection shows as a failed send, as the user expects to
    // read.
    socketFailure("Can't send message\n");
    return 0;
  }
  if (!peerIsTheUsers(fd, port)) return 0;
  // A peer that stops reading cannot hold the launch for long either.
  struct timeval limit = {kForwardConnectMilliseconds / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (!sendAll(fd, text, strlen(text))) {
    socketFailure("Can't send message\n");
    return 0;
  }
  if (connection.close() != 0) {
    socketFailure("Error on closing socket\n");
    return 0;
  }
  return 1;
}

bool forwardToRunningInstance(const stringArray& params, int port) {
  for (int i = 0; i < params.size(); i++) {
    ownedString absolute(createAbsolutePath(nullptr, params[i]));
    ownedString message(createString("open ", absolute.get()));
    // Another user's listener is treated as no instance at all.
    if (sendCommand("127.0.0.1", port, message.get()) == 0) return false;
  }
  return true;
}
