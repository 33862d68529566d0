/*
 * Checks that jniVmMac loads its entry point from the named runtime's libjvm, and throws a message
 * naming the runtime when that library is missing or cannot be loaded.
 */
#include "runners/inProcess/jniVmMac.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/testSupport.h"
#include "util/strings.h"

// The entry point comes from the libjvm of the runtime that "javapath"
// names, which becomes the description's Java path.
TEST(jniVmMac, entryPointIsTheCreateFunctionOfTheChosenRuntime) {
  std::string java = canonicalPath(JAVA_PROGRAM);
  std::string home = javaHomeOf(java);
  jniVmMac vm;
  vm.setJavaPath(createStringCopy(java.c_str()));
  // The argument is ignored; the runtime comes from the Java path set above.
  jniCreateVmFunction create = vm.getJniCreateVmPtr(nullptr);
  ASSERT_NE(nullptr, create);
  Dl_info info;
  ASSERT_NE(0, dladdr(reinterpret_cast<void*>(create), &info));
  // Canonical paths, so symbolic links do not fail the match.
  EXPECT_EQ(home + "/lib/server/libjvm.so", canonicalPath(info.dli_fname));
  EXPECT_EQ(java, vm.getJavaProgram());
}

TEST(jniVmMac, aRuntimeThatCannotBeLoadedIsNamed) {
  scratchDirectory dir;
  mkdir((dir / "jdk").c_str(), 0755);
  mkdir((dir / "jdk/bin").c_str(), 0755);
  mkdir((dir / "jdk/lib").c_str(), 0755);
  mkdir((dir / "jdk/lib/server").c_str(), 0755);
  // A runtime with a java program but, until a case writes one, no libjvm.
  writeFile(dir / "jdk/bin/java", "#!/bin/sh\n", 0755);
  struct {
    std::string javaPath, library, expected;
  } cases[] = {
      {dir / "jdk/bin/java", "",
       "The Java runtime '" + dir / "jdk/bin/java" +
           "' has no Java VM library (libjvm.so)."},
      {dir / "jdk/bin/java", "not a library",
       "Unable to load the Java VM of the runtime '" + dir / "jdk/bin/java" +
           "': "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case starts without the library; the second case writes a file that is not a shared
    // object.
    unlink((dir / "jdk/lib/server/libjvm.so").c_str());
    if (!c.library.empty())
      writeFile(dir / "jdk/lib/server/libjvm.so", c.library);
    jniVmMac vm;
    vm.setJavaPath(createStringCopy(c.javaPath.c_str()));
    std::string message = thrownMessage([&] { vm.getJniCreateVmPtr(nullptr); });
    // A prefix match, since the loader's reason after the colon varies.
    EXPECT_EQ(0u, message.rfind(c.expected, 0)) << message;
  }
}
