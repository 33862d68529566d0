/*
 * Checks parsePackCommand through a parse helper that supplies argument 0. The tests cover both
 * spellings of each option, the size syntax of --max-inflated-size, the system-libraries choice,
 * how archives split into application and libraries, which action is chosen, and the exact
 * messages of refused command lines. Errors are compared as whole strings from thrownMessage, so a
 * change to any message wording in commandLine.cc must be copied here.
 */
#include "pack/commandLine.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/testSupport.h"

namespace {

packCommand parse(std::vector<const char*> args) {
  // parsePackCommand skips argv[0], so a program name must come first or the first real argument
  // would be lost.
  args.insert(args.begin(), "launcher-pack");
  return parsePackCommand((int)args.size(), args.data());
}

TEST(parsePackCommand, readsEveryOptionInBothForms) {
  // "--vmparam=-Da=b=c" checks that only the first '=' separates name and value; the other options
  // alternate between the joined and the separate forms.
  packCommand command =
      parse({"--output=out", "--vmparam", "-Xmx1g", "--vmparam=-Da=b=c",
             "--mainclass", "app.Main", "--launcher=L", "--directives", "d",
             "--startup-cache", "--drop-class-path", "--runtime", "auto",
             "--allow-untrusted-jdk", "app.jar"});
  EXPECT_EQ(packCommand::pack, command.action);
  EXPECT_EQ("out", command.request.output);
  EXPECT_EQ((std::vector<std::string>{"-Xmx1g", "-Da=b=c"}),
            command.request.vmParams);
  EXPECT_EQ("app.Main", command.request.mainClass);
  EXPECT_EQ("L", command.request.launcher);
  EXPECT_EQ("d", command.request.directivesFile);
  EXPECT_TRUE(command.request.startupCache);
  EXPECT_TRUE(command.request.dropClassPath);
  EXPECT_TRUE(command.request.runtime.allowUntrustedJdk);
  EXPECT_EQ("app.jar", command.request.jar);

  // The joined "-oout" form, with defaults checked for every field this call does not set.
  command = parse({"app.jar", "-oout"});
  EXPECT_FALSE(command.request.startupCache);
  EXPECT_FALSE(command.request.dropClassPath);
  EXPECT_FALSE(command.request.runtime.allowUntrustedJdk);
  EXPECT_EQ("out", command.request.output);
  EXPECT_EQ("", command.request.launcher);
  EXPECT_EQ("", command.request.mainClass);

  // After "--", "-odd.jar" is a JAR, not "-o" joined to "dd.jar".
  command = parse({"-o", "out", "--", "-odd.jar"});
  EXPECT_EQ("-odd.jar", command.request.jar);
  EXPECT_EQ(std::vector<std::string>{}, command.request.libraries);
}

TEST(parsePackCommand, readsTheLimitOfInflatedContent) {
  EXPECT_EQ(kDefaultMaxInflatedSize,
            parse({"-o", "out", "a.jar"}).request.maxInflatedSize);
  EXPECT_EQ((uint64_t)8 << 30, kDefaultMaxInflatedSize);
  struct sizeCase {
    const char* text;
    uint64_t size;
  };
  // "3k" traces as digits 3, suffix 'k', shift 10, giving 3072; the last case is the largest value
  // that still fits 64 bits.
  const sizeCase cases[] = {
      {"0", 0},
      {"1000", 1000},
      {"3k", 3 << 10},
      {"512M", (uint64_t)512 << 20},
      {"8G", (uint64_t)8 << 30},
      {"2t", (uint64_t)2 << 40},
      {"18446744073709551615", UINT64_MAX},
  };
  for (const sizeCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.size,
              parse({"-o", "out", "--max-inflated-size", c.text, "a.jar"})
                  .request.maxInflatedSize);
  }
  // Each is refused for a different reason: trailing text ("8GB", "1.5G"), no leading digit ("G",
  // "x", "-1", " 8G"), too many digits for 64 bits, or a shift that overflows ("16777216T").
  for (const char* bad : {"8GB", "G", "x", "-1", " 8G", "1.5G",
                          "18446744073709551616", "16777216T"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(std::string("option '--max-inflated-size' takes a size in bytes, "
                          "with K, M, G or T for binary multiples (as in 8G), "
                          "not '") +
                  bad + "'",
              thrownMessage([&] {
                parse({"-o", "out", "--max-inflated-size", bad, "a.jar"});
              }));
  }
}

TEST(parsePackCommand, carriesSystemLibrariesUnlessTold) {
  struct {
    std::vector<const char*> args;
    bool carry;
  } cases[] = {
      {{"-o", "out", "--runtime", "auto", "a.jar"}, true},
      {{"-o", "out", "--runtime", "auto", "--system-libraries", "carry",
        "a.jar"},
       true},
      {{"-o", "out", "--runtime", "auto", "--system-libraries=leave", "a.jar"},
       false},
  };
  for (const auto& c : cases) {
    // The second-to-last argument names each case in a failure message.
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    EXPECT_EQ(c.carry, parse(c.args).request.runtime.carrySystemLibraries);
  }
}

TEST(parsePackCommand, takesTheJarsAfterTheFirstAsLibraries) {
  // Repeated names stay as separate libraries, and "--" lets "-b.jar" count as one.
  packCommand command =
      parse({"app.jar", "-o", "out", "a.jar", "--", "-b.jar", "a.jar"});
  EXPECT_EQ("app.jar", command.request.jar);
  EXPECT_EQ((std::vector<std::string>{"a.jar", "-b.jar", "a.jar"}),
            command.request.libraries);
}

TEST(parsePackCommand, picksTheAction) {
  // --help needs no JAR or output, and --version ends the reading before "--bogus" can be refused.
  EXPECT_EQ(packCommand::help, parse({"-o", "out", "--help"}).action);
  EXPECT_EQ(packCommand::help, parse({"-h"}).action);
  EXPECT_EQ(packCommand::version, parse({"--version", "--bogus"}).action);
  packCommand show = parse({"--show", "app"});
  EXPECT_EQ(packCommand::show, show.action);
  EXPECT_EQ("app", show.showFile);
}

TEST(parsePackCommand, refusesWhatItCannotCarryOut) {
  struct errorCase {
    std::vector<const char*> args;
    const char* message;
  };
  const errorCase cases[] = {
      {{"-o", "out", "--bogus", "a.jar"},
       "unknown option '--bogus' (see launcher-pack --help)"},
      {{"-x"}, "unknown option '-x' (see launcher-pack --help)"},
      {{"a.jar", "-o"}, "option '-o' needs a value"},
      {{"-o", "out", "--vmparam="},
       "option '--vmparam' needs a non-empty value"},
      {{"a.jar"}, "no output given: use -o OUT"},
      {{"-o", "out"}, "no JAR given"},
      {{"--show", "f", "-o", "out"},
       "--show takes no other options and no JAR"},
      {{"--show", "f", "a.jar"}, "--show takes no other options and no JAR"},
      {{"-o", "out", "--startup-cache=yes", "a.jar"},
       "option '--startup-cache' takes no value"},
      {{"--show", "f", "--startup-cache"},
       "--show takes no other options and no JAR"},
      {{"-o", "out", "--drop-class-path=no", "a.jar"},
       "option '--drop-class-path' takes no value"},
      {{"-o", "out", "--allow-untrusted-jdk", "a.jar"},
       "--add-modules, --locales, --allow-untrusted-jdk and "
       "--system-libraries need --runtime JDK or auto"},
      {{"-o", "out", "--runtime", "keep", "--system-libraries", "leave",
        "a.jar"},
       "--add-modules, --locales, --allow-untrusted-jdk and "
       "--system-libraries need --runtime JDK or auto"},
      {{"-o", "out", "--runtime", "auto", "--system-libraries=copy", "a.jar"},
       "option '--system-libraries' takes \"carry\" or \"leave\", not "
       "'copy'"},
  };
  for (const errorCase& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.message, thrownMessage([&] { parse(c.args); }));
  }
}

}  // namespace
