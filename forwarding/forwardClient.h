// The client side of forwarding ("+SHELL"): a launch hands its file
// arguments to an instance of the application that is already running and
// listens on 127.0.0.1 at the "socket" port, instead of starting Java.
#ifndef LAUNCHER_FORWARDING_FORWARDCLIENT_H
#define LAUNCHER_FORWARDING_FORWARDCLIENT_H

class stringArray;

// How long a connection may take to be accepted by the kernel: a listener
// whose queue is full lets it wait for ever.
const int kForwardConnectMilliseconds = 2000;

// Sends `text` over one new TCP connection to `host` (a numeric IPv4
// address):`port` and closes it. The connection must be made within
// kForwardConnectMilliseconds; once it is, and before anything is sent,
// the socket at its far end must belong to the process's real user
// (findConnectionPeer): a connection that another user's program took, or
// whose far end the kernel's tables do not show, gets nothing. Where the
// tables cannot be read at all (other systems), the text is sent.
// Returns 1 on success, 0 on any failure (reported on standard error under
// "+DEBUG"). Never throws and never raises SIGPIPE.
int sendCommand(const char* host, int port, const char* text);

// Sends "open " and each of `params` made absolute against the working
// directory, one connection each, in order, to 127.0.0.1:`port`. True when
// every one was sent; false at the first that was not, and then the launch
// starts Java with all its parameters instead.
bool forwardToRunningInstance(const stringArray& params, int port);

#endif
