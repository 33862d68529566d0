/*
 * Builds the "Internal error: " text for a caught exception by rethrowing it and sorting it into
 * out of memory, a standard exception or anything else.
 */
#include "util/internalError.h"

#include <cstring>
#include <new>

namespace {

const char kPrefix[] = "Internal error: ";

// A new string of kPrefix and `what`; null without the memory for it.
char* createText(const char* what) {
  size_t prefix = sizeof kPrefix - 1, length = strlen(what);
  // nothrow new, so that a lack of memory gives null instead of another throw.
  char* text = new (std::nothrow) char[prefix + length + 1];
  if (!text) return nullptr;
  memcpy(text, kPrefix, prefix);
  // length + 1 copies the terminating NUL too.
  memcpy(text + prefix, what, length + 1);
  return text;
}

}  // namespace

const char kOutOfMemoryMessage[] = "Internal error: out of memory";

char* createInternalErrorMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return createText("out of memory");
  } catch (const std::exception& standard) {
    return createText(standard.what());
  } catch (...) {
    return createText("an exception of unknown kind");
  }
}
