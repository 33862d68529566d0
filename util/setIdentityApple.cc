/*
 * Reports raised rights when issetugid says so or the ids differ.
 */
#include <unistd.h>

#include "util/setIdentity.h"

bool startedWithRaisedRights() {
  return issetugid() != 0 || getuid() != geteuid() || getgid() != getegid();
}
