// The environment dump of "exportenv": the whole environment in a temporary
// file whose path Java receives as "-Dtavimor.exportenv=".
#ifndef LAUNCHER_CONFIG_ENVIRONMENTDUMP_H
#define LAUNCHER_CONFIG_ENVIRONMENTDUMP_H

class javaVm;
class launchContext;

// Returns a new string: one "NAME=VALUE" line per environment variable, in
// the environment's order, each written with stringBuffer::appendUnicode
// so that a value's line breaks never split a record. The caller frees it.
char* createEnvironmentDumpText();

// When `vm` asks for a dump: writes it to a new temporary file (mode 0600),
// registers that with `launch` before anything else can fail, and adds
// "-Dtavimor.exportenv=<path>" to `vm` where the directive asked. Called
// only once Java is sure to start, so that a forwarded launch writes none.
// Throws what writeTempFile throws.
void writeEnvironmentDump(javaVm& vm, launchContext& launch);

#endif
