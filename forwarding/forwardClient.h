// The client side of forwarding ("+SHELL"): a launch hands its file
// arguments to an instance of the application that is already running and
// listens on 127.0.0.1 at the "socket" port, instead of starting Java.
#ifndef LAUNCHER_FORWARDING_FORWARDCLIENT_H
#define LAUNCHER_FORWARDING_FORWARDCLIENT_H

class stringArray;

// Sends `text` over one new TCP connection to `host` (a numeric IPv4
// address):`port` and closes it.
// Returns 1 on success, 0 on any failure (reported on standard error under
// "+DEBUG"). Never throws and never raises SIGPIPE.
int sendCommand(const char* host, int port, const char* text);

// Sends "open " and each of `params` made absolute against the working
// directory, one connection each, in order, to 127.0.0.1:`port`. True when
// every one was sent; false at the first that was not, or when a socket of
// another user listens there (mayForwardTo), and then the launch starts
// Java with all its parameters instead.
bool forwardToRunningInstance(const stringArray& params, int port);

#endif
