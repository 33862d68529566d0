// Which modules the runtime that a program carries is linked from: what
// jdeps finds the application and its libraries use, what the module
// descriptors of modular jars require, the modules that real applications
// load without naming them (found by trying real applications: locale
// data, zip file systems, sun.misc.Unsafe by reflection, elliptic-curve
// cryptography before Java 22), and what the user adds.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_PACK_MODULECHOICE_H
#define LAUNCHER_PACK_MODULECHOICE_H

#include <set>
#include <string>
#include <vector>

// The locales kept by default when the runtime carries locale data: the
// regional variants of these languages ("en" keeps en-GB, en-US, ...).
extern const char* const kDefaultLocales;

// What "jdeps --print-module-deps" printed on standard output.
struct jdepsReport {
  bool found = false;                // a module list line was printed
  std::vector<std::string> modules;  // that line's modules
  // Modules named by split-package warnings ("jrt:/java.xml"): a jar on
  // the class path holds packages of that JDK module, which jdeps then
  // leaves out, although on a full JDK the module's classes win.
  std::vector<std::string> splitModules;
};

// Reads jdeps' output: the module list is the last line made only of
// module names joined by commas; the warnings come before it.
jdepsReport parseJdepsOutput(const std::string& out);

// The modules that "jar --describe-module" output says the module
// requires, those of `available` only (the JDK's), "requires static" ones
// (needed only at compile time) left out.
std::vector<std::string> parseRequiredModules(
    const std::string& out, const std::set<std::string>& available);

// The module names of a JDK's release file (its MODULES line); none when
// it has no such line.
std::set<std::string> parseReleaseModules(const std::string& release);

// The modules added to every runtime of a JDK of feature release `version`
// that holds `available`: jdk.localedata (unless `locales` is "none"),
// jdk.zipfs, jdk.unsupported, and jdk.crypto.ec before Java 22 (it is
// empty from 22 on, its classes being in java.base). Only those the JDK
// has.
std::vector<std::string> defaultExtraModules(
    int version, const std::set<std::string>& available,
    const std::string& locales);

// Checks a "--locales" value: "all", "none" or language tags joined by
// commas. Throws the message for the user when it is none of these.
void checkLocales(const std::string& locales);

// The jlink options besides --add-modules and --output, for a JDK of
// feature release `version`, in order: no debug information, man pages or
// header files; the runtime's module image left uncompressed (the packed
// file's deflate compresses it better: "--compress=zip-0" from Java 21,
// "--compress=1", string sharing only, before), and "--include-locales"
// when the runtime carries locale data (`locales` is "" for the default
// list).
std::vector<std::string> jlinkOptions(int version, const std::string& locales,
                                      bool withLocaleData);

// The sorted, unique union of the lists.
std::vector<std::string> unionOfModules(
    const std::vector<std::vector<std::string>>& lists);

// The modules of the comma-separated list `text` (blanks and empty names
// dropped).
std::vector<std::string> splitModuleList(const std::string& text);

#endif
