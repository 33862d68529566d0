/*
 * Turns a dynamic loader error into a short reason: the missing shared library, or the glibc
 * version a symbol needs. It returns "" for anything else.
 */
#include "runtime/loadFailure.h"

namespace {

const char kCannotOpen[] = ": cannot open shared object file";
const char kGlibcVersion[] = "version `GLIBC_";
const char kNotFound[] = "' not found";
const char kLacks[] = ", which this system lacks";

}  // namespace

std::string explainLoadFailure(const std::string& loaderError) {
  size_t missing = loaderError.find(kCannotOpen);
  if (missing != std::string::npos) {
    // "<program>: error while loading shared libraries: libz.so.1: cannot
    // open ..." names the program first; dlerror names the library alone.
    size_t start = loaderError.rfind(": ", missing ? missing - 1 : 0);
    start = start == std::string::npos ? 0 : start + 2;
    std::string library = loaderError.substr(start, missing - start);
    if (!library.empty()) return "it needs " + library + kLacks;
  }
  size_t version = loaderError.find(kGlibcVersion);
  if (version != std::string::npos) {
    // Steps past the marker, so "GLIBC_2.34' not found" yields "2.34".
    version += sizeof kGlibcVersion - 1;
    size_t end = loaderError.find(kNotFound, version);
    if (end != std::string::npos)
      return "it needs glibc " + loaderError.substr(version, end - version) +
             " or later" + kLacks;
  }
  return "";
}
