// How the jars of one application become one archive: which entries go in,
// in which order, and which are made anew from several.
//
// Entries come in the order of the jars, each jar's in its own order; an
// entry name already taken by an earlier jar adds nothing, except for
// service provider files (META-INF/services/NAME), whose provider lines are
// joined. Versions count as their name does: the merged archive gives each
// class or resource from the jar that `java -cp first.jar:second.jar:...`
// takes it from, on every Java version. A multi-release jar's entry
// META-INF/versions/N/X is left out where an earlier jar provides X itself
// or a version of it up to N, as Java takes X from the first jar that holds
// it at or below its own version; where the merged archive is
// multi-release, the versions of a jar that is not (which Java ignores) are
// left out too. The manifest is the first jar's. Libraries' signature files,
// manifests and module descriptors are left out. An index
// (META-INF/INDEX.LIST), which would list only one jar's packages, is left
// out once libraries are merged. If a library is multi-release, the
// manifest is made to say so. The manifest's "Class-Path" loses the
// entries that name jars merged here (manifestClassPath.h). If merging
// changes an entry of the first jar (a joined provider file, the
// manifest), its signature is left out too.
#ifndef LAUNCHER_PACK_JARMERGE_H
#define LAUNCHER_PACK_JARMERGE_H

#include <cstddef>
#include <string>
#include <vector>

#include "archive/zipReader.h"
#include "archive/zipWriter.h"

// What an entry name means to merging.
enum class jarEntryKind {
  plain,
  manifest,    // META-INF/MANIFEST.MF, any letter case
  signature,   // META-INF/*.SF, *.RSA, *.DSA, *.EC, any letter case
  service,     // META-INF/services/NAME
  moduleInfo,  // module-info.class, META-INF/versions/N/module-info.class
  index,       // META-INF/INDEX.LIST, any letter case
};
jarEntryKind classifyJarEntry(const std::string& name);

// True when `name` is an entry that Java's multi-release lookup finds:
// exactly "META-INF/versions/N/X" with N a number from 8 up written
// without leading zeros, X a name that is not under "META-INF/" and not a
// directory. Then *base is X and *version N.
bool splitVersionedName(const std::string& name, std::string* base,
                        int* version);

// The provider files `files` joined: each provider named once, in the
// order of first appearance, one per line ended by a line feed. Comments
// ("#" to the end of a line), blanks and empty lines are dropped.
std::string joinServiceFiles(const std::vector<std::string>& files);

// One entry of the merged archive.
struct mergeStep {
  size_t jar = 0;  // the jar that `entry` belongs to
  // The entry copied as it is stored, or the model (name, time,
  // attributes) of a generated one; borrowed from the jar's reader. Null
  // for a generated entry that no jar holds: `made` is its model.
  const zipEntry* entry = nullptr;
  bool generated = false;
  std::string content;  // a generated entry's content
  zipEntry made;

  const zipEntry& model() const { return entry ? *entry : made; }
};

struct mergePlan {
  std::vector<mergeStep> steps;
  // Lines for the user about what was left out: for each jar, at most one
  // about its signature and one about its versioned entries.
  std::vector<std::string> notes;
};

// The merged archive of `jars` (borrowed; the first is the application,
// the others its libraries, each read from its path). Reads the provider
// files and manifests it needs; throws what zipReader::read throws. With
// `dropOutsideClassPath`, the manifest's "Class-Path" loses the entries
// that name what is not packed too. The plan borrows from `jars`; its
// notes say what the "Class-Path" lost and still names.
mergePlan planMerge(const std::vector<const zipReader*>& jars,
                    bool dropOutsideClassPath = false);

// Adds the entries of `plan` to `archive`: generated ones with their
// content, the others copied as stored once zipReader::locate and verify
// have accepted them. Throws what those throw.
void writeMerge(const mergePlan& plan,
                const std::vector<const zipReader*>& jars, zipWriter* archive);

#endif
