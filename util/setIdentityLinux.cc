/*
 * Reports raised rights from the AT_SECURE auxiliary flag or differing ids.
 */
#include <sys/auxv.h>
#include <unistd.h>

#include "util/setIdentity.h"

bool startedWithRaisedRights() {
  return getauxval(AT_SECURE) != 0 || getuid() != geteuid() ||
         getgid() != getegid();
}
