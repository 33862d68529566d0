#include "util/platformConventions.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "util/stringArray.h"
#include "util/stringBuffer.h"

const char* getPathSeparator() { return ":"; }

char* createPathList(const stringArray& list) {
  // Sized at once: the buffer grows in small steps, and a class path of
  // thousands of entries would otherwise be copied thousands of times.
  size_t total = 0;
  for (int i = 0; i < list.size(); i++)
    total += strlen(list[i]) + strlen(getPathSeparator());
  stringBuffer joined;
  if (total > 0) joined.extend((int)total);
  for (int i = 0; i < list.size(); i++) {
    if (i > 0) joined.append(getPathSeparator());
    joined.append(list[i]);
  }
  return joined.createString();
}

const char* getLineTerminator() { return "\n"; }

int (*getFileStrCmp())(const char*, const char*) { return strcasecmp; }

void deleteTempFile(const char* path) { unlink(path); }
