// Whether another user could change the JDK that a carried runtime is
// linked from: launcher-pack runs its jlink and jdeps, and ships its files
// inside every program packed with it, so a JDK that someone else may
// change is someone else's code running as the packer and as every user of
// the program.
#ifndef LAUNCHER_PACK_JDKTRUST_H
#define LAUNCHER_PACK_JDKTRUST_H

#include <string>
#include <vector>

// What in the JDK at `home` (its directory and everything under it, links
// not followed into other directories) the effective user cannot trust
// (distrustOf, util/trust.h): a directory or file of another user (root
// aside) or one that others may write, a symbolic link of another user,
// and what a link leads to. Each as "'<path>' <reason>", at most `most` of
// them, in the order found; none when all can be trusted.
std::vector<std::string> findUntrustedJdkFiles(const std::string& home,
                                               size_t most);

// Checks the JDK at `home` with findUntrustedJdkFiles. Throws a message
// naming what another user could change and the way out when something is
// found, unless `allowed` (--allow-untrusted-jdk): then returns the same
// as a warning for the user ("" when all can be trusted).
std::string checkJdkTrust(const std::string& home, bool allowed);

#endif
