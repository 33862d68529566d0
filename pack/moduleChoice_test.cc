/*
 * Table tests for the module-choice helpers, fed with text shaped like the output of jdeps, "jar
 * --describe-module" and a release file. Each row runs under SCOPED_TRACE with its name. Expected
 * lists are compared whole, so order matters wherever a function returns a vector.
 */
#include "pack/moduleChoice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/testSupport.h"

namespace {

// A vector's operator== compares order as well as contents.
typedef std::vector<std::string> names;

}  // namespace

// The module list is the last line of names joined by commas; the
// split-package warnings before it name JDK modules that jdeps then leaves
// out; output without a list (jdeps failed) finds none.
TEST(moduleChoice, readsJdepsOutput) {
  // The split-package row checks that a blank line and the warning lines before the list do not
  // stop the search. It also checks that java.xml, named twice, appears once and sorts before
  // jdk.xml.dom.
  struct {
    const char* name;
    std::string out;
    bool found;
    names modules;
    names split;
  } cases[] = {
      {"a plain list",
       "java.base,java.sql\n",
       true,
       {"java.base", "java.sql"},
       {}},
      {"one module", "java.base\n", true, {"java.base"}, {}},
      {"split packages before the list",
       "Warning: split package: javax.xml.parsers jrt:/java.xml "
       "/usr/share/java/xml-apis.jar\n"
       "Warning: split package: org.w3c.dom.svg jrt:/jdk.xml.dom "
       "/usr/share/java/xml-apis-ext.jar\n"
       "Warning: split package: javax.xml.transform jrt:/java.xml "
       "/usr/share/java/xml-apis.jar\n"
       "\n"
       "java.base,java.desktop,java.logging\n",
       true,
       {"java.base", "java.desktop", "java.logging"},
       {"java.xml", "jdk.xml.dom"}},
      {"an error and no list",
       "Error: Module java.activation not found, required by java.xml.bind\n",
       false,
       {},
       {}},
      {"a stack trace is no list",
       "Exception in thread \"main\" java.lang.module.FindException: x\n"
       "\tat java.base/java.lang.module.Resolver.findFail(Resolver.java:8)\n",
       false,
       {},
       {}},
  };
  // The error and stack-trace rows expect found false and both lists empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jdepsReport report = parseJdepsOutput(c.out);
    EXPECT_EQ(c.found, report.found);
    EXPECT_EQ(c.modules, report.modules);
    EXPECT_EQ(c.split, report.splitModules);
  }
}

// A modular jar's descriptor gives the JDK modules it needs at run time:
// "requires static" ones and modules the JDK lacks are left out.
TEST(moduleChoice, readsTheRequiresOfAModuleDescriptor) {
  // The first line, a module name followed by a jar: URL, is skipped because it does not start
  // with requires. java.activation is required but absent from the JDK set, and java.compiler is
  // present but required static.
  std::string described =
      "java.xml.bind "
      "jar:file:///usr/share/java/jaxb-api.jar!/module-info.class\n"
      "exports javax.xml.bind\n"
      "requires java.activation transitive\n"
      "requires java.base mandated\n"
      "requires java.desktop\n"
      "requires java.logging\n"
      "requires static java.compiler\n"
      "requires java.xml\n"
      "uses javax.xml.bind.JAXBContextFactory\n";
  // java.compiler is in the set so that only the static rule keeps it out. java.activation is
  // absent so that the available rule drops it.
  std::set<std::string> jdk = {"java.base", "java.compiler", "java.desktop",
                               "java.logging", "java.xml"};
  // The expected order follows the requires lines, not sorting.
  EXPECT_EQ((names{"java.base", "java.desktop", "java.logging", "java.xml"}),
            parseRequiredModules(described, jdk));
}

TEST(moduleChoice, readsTheModulesOfAReleaseFile) {
  EXPECT_EQ((std::set<std::string>{"java.base", "java.sql", "jdk.zipfs"}),
            parseReleaseModules("JAVA_VERSION=\"17.0.15\"\n"
                                "MODULES=\"java.base java.sql jdk.zipfs\"\n"));
  // A release file without a MODULES line gives an empty set.
  EXPECT_TRUE(parseReleaseModules("JAVA_VERSION=\"17\"\n").empty());
}

// The modules that real applications load without naming them: locale
// data unless no locales are wanted, zip file systems, sun.misc.Unsafe,
// and elliptic-curve cryptography only where its module still holds it.
TEST(moduleChoice, addsTheDefaultModulesThatTheJdkHas) {
  // jdk17 holds all four extras; `without` lacks jdk.zipfs and jdk.crypto.ec.
  std::set<std::string> jdk17 = {"java.base", "jdk.localedata", "jdk.zipfs",
                                 "jdk.unsupported", "jdk.crypto.ec"};
  std::set<std::string> without = {"java.base", "jdk.localedata",
                                   "jdk.unsupported"};
  struct {
    const char* name;
    int version;
    // A reference to the sets above, which outlive the table.
    const std::set<std::string>& available;
    const char* locales;
    names extras;
  } cases[] = {
      {"Java 17",
       17,
       jdk17,
       "",
       {"jdk.localedata", "jdk.zipfs", "jdk.unsupported", "jdk.crypto.ec"}},
      {"Java 25: EC is in java.base",
       25,
       jdk17,
       "",
       {"jdk.localedata", "jdk.zipfs", "jdk.unsupported"}},
      {"no locales",
       17,
       jdk17,
       "none",
       {"jdk.zipfs", "jdk.unsupported", "jdk.crypto.ec"}},
      {"only what the JDK has",
       17,
       without,
       "all",
       {"jdk.localedata", "jdk.unsupported"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The Java 25 row uses jdk17, which still holds jdk.crypto.ec, so the version alone drops it.
    // The "all" row shows that only "none" removes jdk.localedata.
    EXPECT_EQ(c.extras, defaultExtraModules(c.version, c.available, c.locales));
  }
}

TEST(moduleChoice, choosesTheJlinkOptions) {
  // The three stripping options always come first; each row lists only what follows them.
  const std::string strip[] = {"--strip-debug", "--no-man-pages",
                               "--no-header-files"};
  // An empty locales value must turn into this option.
  const std::string defaults =
      std::string("--include-locales=") + kDefaultLocales;
  // The "all locales" row expects no --include-locales. The "no locale data" row shows that
  // withLocaleData false leaves it out even for an empty value.
  struct {
    const char* name;
    int version;
    const char* locales;
    bool localeData;
    names more;
  } cases[] = {
      {"Java 17: string sharing only",
       17,
       "",
       true,
       {"--compress=1", defaults}},
      {"Java 21 and later: no compression",
       21,
       "",
       true,
       {"--compress=zip-0", defaults}},
      {"locales chosen",
       25,
       "de,fr",
       true,
       {"--compress=zip-0", "--include-locales=de,fr"}},
      {"all locales", 17, "all", true, {"--compress=1"}},
      {"no locale data", 25, "", false, {"--compress=zip-0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the full expected list as strip followed by the row's own options, since jlinkOptions
    // returns them in that order.
    names expected(std::begin(strip), std::end(strip));
    expected.insert(expected.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(expected, jlinkOptions(c.version, c.locales, c.localeData));
  }
}

TEST(moduleChoice, checksTheLocales) {
  // Each good value, wildcard and region tags included, must throw nothing.
  for (const char* good : {"all", "none", "en", "de,fr,pt-BR", "zh-*"})
    EXPECT_EQ("<nothing thrown>", thrownMessage([&] { checkLocales(good); }))
        << good;
  // Each bad value must give a message that starts with the user text. "" fails the emptiness
  // check, "en;rm -rf" fails on ';' and space, and "de fr" fails on its space.
  for (const char* bad : {"", "en,,de", ",en", "en,", "en;rm -rf", "de fr"})
    EXPECT_EQ(0u, thrownMessage([&] {
                    checkLocales(bad);
                  }).find("--locales takes 'all', 'none' or language tags"))
        << bad;
}

TEST(moduleChoice, joinsModuleLists) {
  // The empty piece is dropped and blanks are trimmed, while the written order stays.
  EXPECT_EQ((names{"java.sql", "java.base"}),
            splitModuleList(" java.sql,, java.base "));
  // The union comes back sorted, with java.base once.
  EXPECT_EQ(
      (names{"java.base", "java.sql", "jdk.zipfs"}),
      unionOfModules({{"jdk.zipfs", "java.base"}, {"java.sql", "java.base"}}));
}
