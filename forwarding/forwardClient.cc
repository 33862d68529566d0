#include "forwarding/forwardClient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "forwarding/listenerOwner.h"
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

// Connects `fd` to `address`. An interrupted connect goes on in the
// background and must not be started again: its outcome is awaited instead.
bool connectTo(int fd, const struct sockaddr_in& address) {
  if (connect(fd, (const struct sockaddr*)&address, sizeof address) == 0)
    return true;
  if (errno != EINTR) return false;
  struct pollfd writable = {fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&writable, 1, -1);
  } while (ready < 0 && errno == EINTR);
  int error = 0;
  socklen_t length = sizeof error;
  return ready == 1 &&
         getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
         error == 0;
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
  // A failed connection shows as a failed send, as the user expects to read.
  if (!connectTo(fd, address) || !sendAll(fd, text, strlen(text))) {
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
    if (!mayForwardTo(port) ||
        sendCommand("127.0.0.1", port, message.get()) == 0)
      return false;
  }
  return true;
}
