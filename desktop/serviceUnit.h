// A systemd unit that runs a packed program as a service: printed by
// "+SERVICE-UNIT" for the user to install where they choose.
#ifndef LAUNCHER_DESKTOP_SERVICEUNIT_H
#define LAUNCHER_DESKTOP_SERVICEUNIT_H

#include <string>

// The unit for the program at the absolute `path`, described as
// `description`: Type=exec, ExecStart with the path quoted as systemd
// reads it, SuccessExitStatus=143 (Java's status when SIGTERM stops it),
// Restart=on-failure; wanted by default.target for a user unit,
// multi-user.target for a system unit. Throws when the path holds a
// control byte.
std::string createServiceUnit(const std::string& path,
                              const std::string& description, bool system);

#endif
