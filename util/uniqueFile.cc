/*
 * Fills a template's trailing run of X's with random letters and creates that file exclusively
 * with mode 0600, retrying only while the name is taken, up to 1000 times.
 */
#include "util/uniqueFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstring>

#include "util/posixFile.h"

int createUniqueFile(char* pathTemplate) {
  static const char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  size_t end = strlen(pathTemplate);
  size_t start = end;
  while (start > 0 && pathTemplate[start - 1] == 'X') start--;
  if (start == end) {
    errno = EINVAL;
    return -1;
  }
  for (int attempt = 0; attempt < 1000; attempt++) {
    unsigned char random[256];
    // getentropy gives at most 256 bytes per call, so a longer run reuses them cyclically:
    // position i takes byte (i - start) % want.
    size_t want = end - start < sizeof random ? end - start : sizeof random;
    if (getentropy(random, want) != 0) return -1;
    for (size_t i = start; i < end; i++)
      pathTemplate[i] = letters[random[(i - start) % want] % 62];
    int fd = openFile(pathTemplate, O_RDWR | O_CREAT | O_EXCL, 0600);
    // With O_EXCL a taken name fails with EEXIST, the only error retried; success or any other
    // error returns at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}
