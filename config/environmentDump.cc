/*
 * Collects every environment variable as NAME=VALUE lines and, when the Java VM asks for them,
 * writes them to a temporary file whose path reaches Java as a system property option.
 */
#include "config/environmentDump.h"

#include "launch/javaVm.h"
#include "launch/launchContext.h"
#include "util/pathServices.h"
#include "util/platformConventions.h"
#include "util/stringArray.h"
#include "util/stringBuffer.h"
#include "util/strings.h"

char* createEnvironmentDumpText() {
  stringArray names;
  addEnvironmentNames(&names);
  stringBuffer dump;
  for (int i = 0; i < names.size(); i++) {
    ownedString value(createEnvironmentValue(names[i]));
    // A name whose value cannot be fetched is skipped, so no line is written for it.
    if (!value) continue;
    dump.appendUnicode(names[i]);
    dump.append("=");
    dump.appendUnicode(value.get());
    dump.append(getLineTerminator());
  }
  return dump.createString();
}

void writeEnvironmentDump(javaVm& vm, launchContext& launch) {
  if (!vm.wantsEnvironmentDump()) return;
  ownedString content(createEnvironmentDumpText());
  std::string path = launch.makeTempFile([&] {
    ownedString made(writeTempFile(content.get()));
    return std::string(made.get());
  });
  vm.addEnvironmentDumpOption(
      createString("-Dtavimor.exportenv=", path.c_str()));
}
