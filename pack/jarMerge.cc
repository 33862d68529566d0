#include "pack/jarMerge.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "pack/manifest.h"
#include "archive/zipFormat.h"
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

// The model of a manifest made where the first jar has none.
zipEntry createManifestModel() {
  using namespace zipFormat;
  zipEntry entry;
  entry.name = "META-INF/MANIFEST.MF";
  entry.method = kMethodDeflated;
  std::string& header = entry.header;
  put4(&header, kCentralSignature);
  put2(&header, 20);    // made by
  put2(&header, 20);    // needed
  put2(&header, 0);     // flags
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
  if (name.compare(0, 18, "META-INF/services/") == 0 && name.size() > 18 &&
      name.find('/', 18) == std::string::npos)
    return jarEntryKind::service;
  if (name.compare(0, 18, "META-INF/versions/") == 0) {
    size_t slash = name.find('/', 18);
    if (slash != std::string::npos && slash > 18 &&
        name.compare(slash, std::string::npos, "/module-info.class") == 0)
      return jarEntryKind::moduleInfo;
  }
  return jarEntryKind::plain;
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
  explicit mergePlanner(const std::vector<const zipReader*>& jars)
      : jars(jars), merging(jars.size() > 1) {}

  mergePlan plan() {
    for (size_t j = 0; j < jars.size(); j++) addJar(j);
    joinServices();
    if (libraryMultiRelease) makeMultiRelease();
    if (firstChanged && !firstSignatures.empty()) dropFirstSignature();
    return std::move(result);
  }

 private:
  void addJar(size_t j) {
    const zipReader& jar = *jars[j];
    int signatureFiles = 0;
    for (const zipEntry& entry : jar.entries()) {
      jarEntryKind kind = classifyJarEntry(entry.name);
      if (kind == jarEntryKind::index && merging) continue;
      if (j > 0 && leftOutOfLibrary(jar, entry, kind, &signatureFiles))
        continue;
      auto taken = placed.find(entry.name);
      if (taken != placed.end()) {
        if (kind == jarEntryKind::service)
          services[taken->second].push_back(jar.read(entry, kLargestText));
        continue;
      }
      addStep(j, entry, kind);
    }
    if (signatureFiles > 0)
      result.notes.push_back("left out the signature of '" +
                             baseName(jar.path()) + "' (" +
                             countFiles((size_t)signatureFiles) +
                             "): merging invalidates it");
  }

  // True for what a library does not bring: its signature files (counted
  // in `signatureFiles`), its module descriptors and its manifest, of
  // which only a "Multi-Release: true" counts.
  bool leftOutOfLibrary(const zipReader& jar, const zipEntry& entry,
                        jarEntryKind kind, int* signatureFiles) {
    if (kind == jarEntryKind::signature) {
      ++*signatureFiles;
      return true;
    }
    if (kind == jarEntryKind::moduleInfo) return true;
    if (kind == jarEntryKind::manifest) {
      libraryMultiRelease |= isMultiRelease(jar.read(entry, kLargestText));
      return true;
    }
    return false;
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
  mergePlan result;
  std::unordered_map<std::string, size_t> placed;  // name -> step
  std::unordered_map<size_t, std::vector<std::string>> services;
  std::vector<size_t> firstSignatures;  // steps of the first jar's
  size_t manifestStep = SIZE_MAX;
  bool libraryMultiRelease = false;
  bool firstChanged = false;
};

}  // namespace

mergePlan planMerge(const std::vector<const zipReader*>& jars) {
  return mergePlanner(jars).plan();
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
