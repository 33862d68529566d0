#include "pack/jarMerge.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "archive/manifest.h"
#include "archive/zipFormat.h"
#include "pack/manifestClassPath.h"
#include "util/pathText.h"

namespace {

// Provider files and manifests larger than this are taken for damage.
const uint64_t kLargestText = 64 << 20;
const char kMetaInf[] = "META-INF/";
const size_t kMetaInfLength = sizeof kMetaInf - 1;

bool startsWithIgnoringCase(const std::string& s, const char* prefix) {
  return strncasecmp(s.c_str(), prefix, strlen(prefix)) == 0;
}

bool endsWithIgnoringCase(const std::string& s, const char* suffix) {
  size_t length = strlen(suffix);
  return s.size() >= length &&
         strcasecmp(s.c_str() + s.size() - length, suffix) == 0;
}

// "1 file", "2 files".
std::string countFiles(size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

// "1 entry", "2 entries".
std::string countEntries(size_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// Java takes no versioned entry below this version (JarFile's base).
const int kFirstVersion = 8;
// Versions of more digits are beyond any runtime; they stay plain names.
const size_t kLongestVersion = 9;
const char kVersions[] = "META-INF/versions/";
const size_t kVersionsLength = sizeof kVersions - 1;

// The model of a manifest made where the first jar has none.
zipEntry createManifestModel() {
  using namespace zipFormat;
  zipEntry entry;
  entry.name = "META-INF/MANIFEST.MF";
  entry.method = kMethodDeflated;
  std::string& header = entry.header;
  put4(&header, kCentralSignature);
  put2(&header, 20);  // made by
  put2(&header, 20);  // needed
  put2(&header, 0);   // flags
  put2(&header, kMethodDeflated);
  put2(&header, 0);     // time: midnight
  put2(&header, 0x21);  // date: 1980-01-01, the format's first day
  header.append(46 - header.size(), '\0');
  return entry;
}

}  // namespace

jarEntryKind classifyJarEntry(const std::string& name) {
  if (name == "module-info.class") return jarEntryKind::moduleInfo;
  if (!startsWithIgnoringCase(name, kMetaInf)) return jarEntryKind::plain;
  std::string rest = name.substr(kMetaInfLength);
  if (strcasecmp(rest.c_str(), "MANIFEST.MF") == 0)
    return jarEntryKind::manifest;
  if (strcasecmp(rest.c_str(), "INDEX.LIST") == 0) return jarEntryKind::index;
  if (rest.find('/') == std::string::npos) {
    for (const char* suffix : {".SF", ".RSA", ".DSA", ".EC"})
      if (endsWithIgnoringCase(rest, suffix) && rest.size() > strlen(suffix))
        return jarEntryKind::signature;
    return jarEntryKind::plain;
  }
  // Service files and versioned classes are looked up by exact name.
  if (startsWith(name, "META-INF/services/") && name.size() > 18 &&
      name.find('/', 18) == std::string::npos)
    return jarEntryKind::service;
  if (startsWith(name, "META-INF/versions/")) {
    size_t slash = name.find('/', 18);
    if (slash != std::string::npos && slash > 18 &&
        name.compare(slash, std::string::npos, "/module-info.class") == 0)
      return jarEntryKind::moduleInfo;
  }
  return jarEntryKind::plain;
}

bool splitVersionedName(const std::string& name, std::string* base,
                        int* version) {
  if (!startsWith(name, kVersions)) return false;
  size_t slash = name.find('/', kVersionsLength);
  size_t digits = slash == std::string::npos ? 0 : slash - kVersionsLength;
  if (digits == 0 || digits > kLongestVersion || name[kVersionsLength] == '0')
    return false;
  int value = 0;
  for (size_t i = kVersionsLength; i < slash; i++) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  std::string rest = name.substr(slash + 1);
  if (value < kFirstVersion || rest.empty() || rest.back() == '/' ||
      startsWith(rest, kMetaInf))
    return false;
  *base = rest;
  *version = value;
  return true;
}

std::string joinServiceFiles(const std::vector<std::string>& files) {
  std::string joined;
  std::unordered_set<std::string> seen;
  for (const std::string& file : files) {
    for (std::string line : textLines(file)) {
      size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
      // Blanks around a provider name do not count, as for Java.
      line = trimmed(line, " \t\r\f\v");
      if (!line.empty() && seen.insert(line).second) joined += line + "\n";
    }
  }
  return joined;
}

namespace {

// Builds the plan of planMerge in phases: the entries of each jar in turn,
// then the provider files joined, the manifest made multi-release, and the
// first jar's signature dropped where merging changed its entries.
class mergePlanner {
 public:
  mergePlanner(const std::vector<const zipReader*>& jars, bool dropOutside)
      : jars(jars), merging(jars.size() > 1), dropOutside(dropOutside) {}

  mergePlan plan() {
    for (size_t j = 0; j < jars.size(); j++) {
      multiRelease.push_back(readMultiRelease(*jars[j]));
      if (j > 0) libraryMultiRelease |= multiRelease.back();
    }
    mergedMultiRelease = multiRelease[0] || libraryMultiRelease;
    for (size_t j = 0; j < jars.size(); j++) addJar(j);
    joinServices();
    if (libraryMultiRelease) makeMultiRelease();
    rewriteClassPath();
    if (firstChanged && !firstSignatures.empty()) dropFirstSignature();
    return std::move(result);
  }

 private:
  // Whether Java reads the versions of `jar`: its manifest (the first
  // entry named so) says it is multi-release.
  static bool readMultiRelease(const zipReader& jar) {
    for (const zipEntry& entry : jar.entries())
      if (classifyJarEntry(entry.name) == jarEntryKind::manifest)
        return isMultiRelease(jar.read(entry, kLargestText));
    return false;
  }

  // What the versioned entries of one jar came to.
  struct versionsLeftOut {
    size_t shadowed = 0, ignored = 0;
    std::string firstShadowed, firstIgnored;
  };

  // True when `entry` of jar `j` is a version that the merged archive must
  // not carry (counted in `left`). Otherwise records the version of its
  // name that the jar provides in `provided`.
  bool leftOutVersion(size_t j, const zipEntry& entry, versionsLeftOut* left,
                      std::unordered_map<std::string, int>* provided) {
    // Where no jar is multi-release, versions are names like any other.
    if (!mergedMultiRelease) return false;
    std::string base;
    int version = 0;
    if (!splitVersionedName(entry.name, &base, &version)) {
      base = entry.name;
      version = 0;  // the plain name
    } else if (!multiRelease[j]) {
      if (left->ignored++ == 0) left->firstIgnored = entry.name;
      return true;
    } else {
      auto earlier = lowestVersion.find(base);
      if (earlier != lowestVersion.end() && earlier->second <= version) {
        if (left->shadowed++ == 0) left->firstShadowed = entry.name;
        return true;
      }
    }
    auto known = provided->find(base);
    if (known == provided->end())
      provided->emplace(base, version);
    else
      known->second = std::min(known->second, version);
    return false;
  }

  void noteVersionsLeftOut(const zipReader& jar, const versionsLeftOut& left) {
    std::string name = baseName(jar.path());
    if (left.shadowed > 0)
      result.notes.push_back(
          "left out " + std::to_string(left.shadowed) +
          (left.shadowed == 1 ? " versioned entry" : " versioned entries") +
          " of '" + name + "' (first '" + left.firstShadowed +
          "') whose class or resource an earlier jar provides");
    if (left.ignored > 0)
      result.notes.push_back("left out " + countEntries(left.ignored) +
                             " under META-INF/versions/ of '" + name +
                             "' (first '" + left.firstIgnored +
                             "'): it is not multi-release, so Java reads no "
                             "versions from it");
  }

  void addJar(size_t j) {
    const zipReader& jar = *jars[j];
    int signatureFiles = 0;
    versionsLeftOut left;
    // The lowest version of each name this jar provides (0: the plain
    // name); it counts for the later jars only.
    std::unordered_map<std::string, int> provided;
    for (const zipEntry& entry : jar.entries()) {
      jarEntryKind kind = classifyJarEntry(entry.name);
      if (kind == jarEntryKind::index && merging) continue;
      if (j > 0 && leftOutOfLibrary(kind, &signatureFiles)) continue;
      if (leftOutVersion(j, entry, &left, &provided)) continue;
      auto taken = placed.find(entry.name);
      if (taken != placed.end()) {
        if (kind == jarEntryKind::service)
          services[taken->second].push_back(jar.read(entry, kLargestText));
        continue;
      }
      addStep(j, entry, kind);
    }
    for (const auto& [base, version] : provided) {
      auto known = lowestVersion.find(base);
      if (known == lowestVersion.end())
        lowestVersion.emplace(base, version);
      else
        known->second = std::min(known->second, version);
    }
    if (signatureFiles > 0)
      result.notes.push_back(
          "left out the signature of '" + baseName(jar.path()) + "' (" +
          countFiles((size_t)signatureFiles) + "): merging invalidates it");
    noteVersionsLeftOut(jar, left);
  }

  // True for what a library does not bring: its signature files (counted
  // in `signatureFiles`), its module descriptors and its manifest, of
  // which only a "Multi-Release: true" counts (readMultiRelease).
  static bool leftOutOfLibrary(jarEntryKind kind, int* signatureFiles) {
    if (kind == jarEntryKind::signature) {
      ++*signatureFiles;
      return true;
    }
    return kind == jarEntryKind::moduleInfo || kind == jarEntryKind::manifest;
  }

  void addStep(size_t j, const zipEntry& entry, jarEntryKind kind) {
    size_t step = result.steps.size();
    placed.emplace(entry.name, step);
    mergeStep added;
    added.jar = j;
    added.entry = &entry;
    result.steps.push_back(std::move(added));
    if (kind == jarEntryKind::service)
      services[step].push_back(jars[j]->read(entry, kLargestText));
    if (kind == jarEntryKind::manifest) manifestStep = step;
    if (kind == jarEntryKind::signature) firstSignatures.push_back(step);
  }

  void joinServices() {
    for (auto& [step, files] : services) {
      if (files.size() < 2) continue;
      result.steps[step].generated = true;
      result.steps[step].content = joinServiceFiles(files);
      firstChanged |= result.steps[step].jar == 0;
    }
  }

  void makeMultiRelease() {
    if (manifestStep == SIZE_MAX) {
      mergeStep made;
      made.generated = true;
      made.made = createManifestModel();
      made.content =
          createMultiReleaseManifest("Manifest-Version: 1.0\r\n\r\n");
      result.steps.insert(result.steps.begin(), std::move(made));
      for (size_t& step : firstSignatures) step++;
      return;
    }
    mergeStep& manifest = result.steps[manifestStep];
    std::string text = jars[0]->read(*manifest.entry, kLargestText);
    if (isMultiRelease(text)) return;
    manifest.generated = true;
    manifest.content = createMultiReleaseManifest(text);
    firstChanged = true;
  }

  // The manifest's "Class-Path" without the jars merged here.
  void rewriteClassPath() {
    if (manifestStep == SIZE_MAX) return;  // a made manifest names none
    mergeStep& manifest = result.steps[manifestStep];
    std::string text = manifest.generated
                           ? manifest.content
                           : jars[0]->read(*manifest.entry, kLargestText);
    std::vector<std::string> libraries;
    for (size_t j = 1; j < jars.size(); j++)
      libraries.push_back(jars[j]->path());
    classPathRewrite rewrite =
        ::rewriteClassPath(text, jars[0]->path(), libraries, dropOutside);
    for (const std::string& line :
         describeClassPathRewrite(rewrite, dropOutside))
      result.notes.push_back(line);
    if (!rewrite.manifest) return;
    manifest.generated = true;
    manifest.content = *rewrite.manifest;
    firstChanged = true;
  }

  void dropFirstSignature() {
    for (auto step = firstSignatures.rbegin(); step != firstSignatures.rend();
         ++step)
      result.steps.erase(result.steps.begin() + (ptrdiff_t)*step);
    result.notes.insert(result.notes.begin(),
                        "left out the signature of '" +
                            baseName(jars[0]->path()) + "' (" +
                            countFiles(firstSignatures.size()) +
                            "): merging changed its signed entries");
  }

  const std::vector<const zipReader*>& jars;
  bool merging;
  bool dropOutside;  // of the manifest's Class-Path, what is not packed
  mergePlan result;
  std::unordered_map<std::string, size_t> placed;  // name -> step
  std::unordered_map<size_t, std::vector<std::string>> services;
  std::vector<size_t> firstSignatures;  // steps of the first jar's
  size_t manifestStep = SIZE_MAX;
  std::vector<bool> multiRelease;  // of each jar, as Java reads it
  bool libraryMultiRelease = false;
  bool mergedMultiRelease = false;
  // The lowest version of each name that the jars so far provide (0: the
  // plain name), where versions count only in multi-release jars.
  std::unordered_map<std::string, int> lowestVersion;
  bool firstChanged = false;
};

}  // namespace

mergePlan planMerge(const std::vector<const zipReader*>& jars,
                    bool dropOutsideClassPath) {
  return mergePlanner(jars, dropOutsideClassPath).plan();
}

void writeMerge(const mergePlan& plan,
                const std::vector<const zipReader*>& jars, zipWriter* archive) {
  for (const mergeStep& step : plan.steps) {
    if (step.generated) {
      archive->addEntry(step.model(), step.content);
      continue;
    }
    const zipReader& jar = *jars[step.jar];
    zipSpan span = jar.locate(*step.entry);
    jar.verify(*step.entry);
    archive->copyEntry(*step.entry, jar.file().data() + span.offset,
                       span.length);
  }
}
