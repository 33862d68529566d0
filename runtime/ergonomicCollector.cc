/*
 * Works out which garbage collector a HotSpot VM started by this process would pick when no option
 * names one. readCollectorOptions folds the VM options, in order, into a collectorOptions.
 * probeMachine gathers the affinity processor count, the system memory and the CPUID threads per
 * core. It then lowers the first two by the control group limits that readGroupLimits finds
 * through /proc/self/cgroup, /proc/self/mountinfo and each group's files up to its mount.
 * chooseCollector applies the server-class rule, and ergonomicCollector chains these steps,
 * probing only when no collector is named.
 */
#include "runtime/ergonomicCollector.h"

#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "util/pathText.h"
#include "util/posixFile.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// A limit this large is the control group's way of saying "none".
const unsigned long long kNoLimit = 1ull << 62;

// The processors this process may run on.
int affinityCount() {
  // Starts with a set for 1024 processors and doubles it up to 1<<20 while the call rejects the
  // set as too small. Any other failure falls back to the online processor count, and at worst to
  // 1.
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) return 1;
    size_t bytes = CPU_ALLOC_SIZE(size);
    int count = 0;
    if (sched_getaffinity(0, bytes, set) == 0) count = CPU_COUNT_S(bytes, set);
    CPU_FREE(set);
    if (count > 0) return count;
    if (errno != EINVAL) break;  // EINVAL: the set is too small
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? (int)online : 1;
}

unsigned long long systemMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return (unsigned long long)pages * (unsigned long long)pageSize;
}

// HotSpot's VM_Version::threads_per_core on x86; 1 elsewhere.
int threadsPerCore() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  // Leaf 0 gives the highest standard leaf in EAX and the vendor string in EBX, EDX and ECX, which
  // is why the copies below run in that order.
  if (!__get_cpuid(0, &a, &b, &c, &d)) return 1;
  unsigned maxLeaf = a;
  char vendor[13];
  memcpy(vendor, &b, 4);
  memcpy(vendor + 4, &d, 4);
  memcpy(vendor + 8, &c, 4);
  vendor[12] = 0;
  bool intel = strcmp(vendor, "GenuineIntel") == 0;
  bool zhaoxin = strcmp(vendor, "CentaurHauls") == 0 ||
                 strcmp(vendor, "  Shanghai  ") == 0;
  bool amd = strcmp(vendor, "AuthenticAMD") == 0 ||
             strcmp(vendor, "HygonGenuine") == 0;
  unsigned topology0 = 0, topology1 = 0;  // logical processors per level
  // Leaf 0xB gives the logical processors per level in the low 16 bits of EBX: subleaf 0 for the
  // thread level and subleaf 1 for the core level.
  if (maxLeaf >= 0xB) {
    __cpuid_count(0xB, 0, a, b, c, d);
    topology0 = b & 0xFFFF;
    __cpuid_count(0xB, 1, a, b, c, d);
    topology1 = b & 0xFFFF;
  }
  unsigned result = 1;
  if ((intel || zhaoxin) && topology0 != 0) {
    result = topology0;
  } else {
    __cpuid(1, a, b, c, d);
    // Without the HTT bit (leaf 1, EDX bit 28) the result stays 1.
    if (d & (1u << 28)) {  // HTT
      // The display family is the base family plus the extended family; for example, 0xF plus 0x8
      // gives 0x17, which takes the leaf 0x8000001E path.
      unsigned family = ((a >> 8) & 0xF) + ((a >> 20) & 0xFF);
      if (family >= 0x17) {
        __cpuid(0x80000000, a, b, c, d);
        unsigned extended = a;
        if (extended >= 0x8000001E) {
          __cpuid(0x8000001E, a, b, c, d);
          result = ((b >> 8) & 0xFF) + 1;
        }
      } else {
        // Leaf 1 EBX bits 16 to 23 give the logical processors per package; dividing by the cores
        // per package gives threads per core, for example 16 / 8 = 2.
        unsigned threadsPerPackage = (b >> 16) & 0xFF;
        unsigned coresPerPackage = 1;
        // Cores per package come from the ratio of the two leaf 0xB levels. Otherwise they come
        // from leaf 4 (EAX bits 26 to 31, plus one), or for amd from leaf 0x80000008 (ECX bits 0
        // to 7, plus one). The count stays 1 when none applies.
        if (intel && topology0 != 0 && topology1 / topology0 != 0) {
          coresPerPackage = topology1 / topology0;
        } else if (intel && maxLeaf >= 4) {
          __cpuid_count(4, 0, a, b, c, d);
          coresPerPackage = ((a >> 26) & 0x3F) + 1;
        } else if (amd) {
          __cpuid(0x80000000, a, b, c, d);
          if (a >= 0x80000008) {
            __cpuid(0x80000008, a, b, c, d);
            coresPerPackage = (c & 0xFF) + 1;
          }
        }
        result = threadsPerPackage / coresPerPackage;
      }
    }
  }
  return result == 0 ? 1 : (int)result;
#else
  return 1;
#endif
}

// The text of a small file, "" when it cannot be read.
std::string readText(const std::string& path) {
  std::string text;
  return readWholeFile(path, &text) ? text : "";
}

// A number at the start of `text`; false when there is none.
bool readNumber(const std::string& text, long long* value) {
  const char* start = text.c_str();
  char* end;
  errno = 0;
  // strtoll skips leading blanks and stops at the first non-digit, so "100000\n" reads as 100000,
  // while "max" or an out-of-range value fails.
  long long number = strtoll(start, &end, 10);
  if (end == start || errno != 0) return false;
  *value = number;
  return true;
}

// mountinfo writes blanks, tabs, line feeds and backslashes in paths as
// octal escapes ("\040").
std::string unescapeMountPath(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); i++) {
    // A backslash followed by a digit from 0 to 3 is decoded from three octal digits: "\040" gives
    // (0<<6)|(4<<3)|0 = 32, a blank.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' &&
        text[i + 1] <= '3') {
      result += (char)(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                       (text[i + 3] - '0'));
      i += 3;
    } else {
      result += text[i];
    }
  }
  return result;
}

// The directory of this process's control group for one controller (v1:
// "cpu", "memory") or the unified hierarchy (v2: ""), and where its mount
// starts; found from /proc/self/cgroup and /proc/self/mountinfo.
struct groupPlace {
  std::string directory;  // the group's own directory, under the mount
  std::string mountPoint;
  bool found() const { return !directory.empty(); }
};

// Takes the /proc/self/cgroup line for `controller`: for v1, a line listing it among its
// comma-separated controllers; for v2, hierarchy 0 with no controllers. It then takes the first
// mountinfo entry of the matching type and places the group under that entry's mount point,
// prefixed with `root`.
groupPlace findGroup(const std::string& root, const std::string& controller,
                     const std::string& groups, const std::string& mounts) {
  // The group's path: "N:controller,...:/path" (v1) or "0::/path" (v2).
  std::string path;
  bool known = false;
  for (const std::string& line : textLines(groups)) {
    size_t first = line.find(':');
    size_t second =
        first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    bool match = false;
    if (controller.empty()) {
      match = controllers.empty() && line.compare(0, first, "0") == 0;
    } else {
      size_t at = 0;
      // Compares whole comma-separated names, so "cpu,cpuacct" matches "cpu" and "cpuacct", but
      // "cpuset" does not match "cpu".
      while (at <= controllers.size()) {
        size_t comma = controllers.find(',', at);
        if (comma == std::string::npos) comma = controllers.size();
        if (controllers.compare(at, comma - at, controller) == 0) match = true;
        at = comma + 1;
      }
    }
    if (match) {
      path = line.substr(second + 1);
      known = true;
      break;
    }
  }
  if (!known) return {};
  // The mount: "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS... - TYPE SOURCE
  // SUPEROPTIONS".
  for (const std::string& line : textLines(mounts)) {
    std::vector<std::string> fields = words(line);
    size_t dash = 0;
    while (dash < fields.size() && fields[dash] != "-") dash++;
    // An entry needs its five fixed fields before "-" plus a type and a source after it; only v1
    // also needs the super options.
    if (dash < 5 || dash + 3 > fields.size()) continue;
    const std::string& type = fields[dash + 1];
    bool match = false;
    if (controller.empty()) {
      match = type == "cgroup2";
    } else if (type == "cgroup" && dash + 3 < fields.size()) {
      std::string options = "," + fields[dash + 3] + ",";
      match = options.find("," + controller + ",") != std::string::npos;
    }
    if (!match) continue;
    std::string mountRoot = unescapeMountPath(fields[3]);
    std::string mountPoint = root + unescapeMountPath(fields[4]);
    // The group lies under the mount as its path below the mount's root
    // (a container sees its own group as the root of the mount).
    std::string below;
    // For example, mount root "/docker/abc" and group path "/docker/abc/x" give "/x". A path
    // outside the mount root leaves `below` empty, so the mount point itself is used.
    if (mountRoot == "/")
      below = path;
    else if (startsWith(path, mountRoot))
      below = path.substr(mountRoot.size());
    if (below == "/") below = "";
    return {mountPoint + below, mountPoint};
  }
  return {};
}

// Calls `visit` with the group's directory and each one above it, up to
// and including its mount point.
template <typename Visit>
void upToMount(const groupPlace& place, Visit visit) {
  std::string directory = place.directory;
  while (true) {
    visit(directory);
    // "/m/a/b" with mount "/m" visits "/m/a/b", then "/m/a", then "/m".
    if (directory.size() <= place.mountPoint.size()) return;
    directory = directoryOf(directory);
  }
}

void lowerLimit(unsigned long long value, unsigned long long* limit) {
  // Ignores 0 and anything at or above kNoLimit, including a negative number cast to unsigned. It
  // keeps the smallest limit seen, where 0 means none yet.
  if (value > 0 && value < kNoLimit && (*limit == 0 || value < *limit))
    *limit = value;
}

}  // namespace

collectorOptions readCollectorOptions(const std::vector<std::string>& options) {
  static const char* const kCollectors[] = {
      "G1", "Serial",     "Parallel", "ParallelOld",
      "Z",  "Shenandoah", "Epsilon",  "ConcMarkSweep"};
  collectorOptions result;
  for (const std::string& option : options) {
    if (!startsWith(option, "-XX:")) continue;
    std::string flag = option.substr(4);
    if (startsWith(flag, "ActiveProcessorCount=")) {
      // 21 is the length of "ActiveProcessorCount=". A later option overwrites an earlier one, and
      // text that is not a number gives 0, meaning not given.
      result.activeProcessorCount = atoi(flag.c_str() + 21);
      continue;
    }
    if (flag.empty() || (flag[0] != '+' && flag[0] != '-')) continue;
    bool on = flag[0] == '+';
    std::string name = flag.substr(1);
    if (name == "UseContainerSupport") {
      result.containerSupport = on;
    } else if (name == "AlwaysActAsServerClassMachine") {
      result.alwaysServerClass = on;
    } else if (name == "NeverActAsServerClassMachine") {
      result.neverServerClass = on;
    } else {
      for (const char* collector : kCollectors) {
        // A + option replaces any earlier named collector. A - option clears it only when it names
        // the current one, so "+UseG1GC" then "-UseSerialGC" keeps "G1".
        if (name != std::string("Use") + collector + "GC") continue;
        if (on)
          result.named = collector;
        else if (result.named == collector)
          result.named = "";
      }
    }
  }
  return result;
}

std::string chooseCollector(const collectorOptions& options,
                            const machineShape& shape) {
  if (!options.named.empty()) return options.named;
  bool server;
  // neverServerClass is checked first, so it wins over alwaysServerClass whatever their order.
  if (options.neverServerClass) {
    server = false;
  } else if (options.alwaysServerClass) {
    server = true;
  } else {
    int processors = options.activeProcessorCount > 0
                         ? options.activeProcessorCount
                         : shape.activeProcessors;
    const unsigned long long kServerMemory = (2048ull - 256) << 20;
    // For example, with at least 1792 MiB, 4 processors at 2 threads per core make 2 cores and G1,
    // while 2 such processors make 1 core and Serial.
    server =
        processors >= 2 && shape.physicalMemory >= kServerMemory &&
        (shape.threadsPerCore <= 1 || processors / shape.threadsPerCore >= 2);
  }
  return server ? "G1" : "Serial";
}

groupLimits readGroupLimits(const std::string& root) {
  groupLimits limits;
  std::string groups = readText(root + "/proc/self/cgroup");
  std::string mounts = readText(root + "/proc/self/mountinfo");
  if (groups.empty() || mounts.empty()) return limits;

  // Processors: a quota per period, v1 in two files, v2 in cpu.max.
  int processors = 0;
  auto lowerProcessors = [&](long long quota, long long period) {
    if (quota <= 0 || period <= 0) return;
    // The count is rounded up, so a quota of 150000 per period of 100000 allows 2 processors. The
    // smallest allowance on the way up wins, and v1's -1 quota is skipped.
    int allowed = (int)((quota + period - 1) / period);
    if (processors == 0 || allowed < processors) processors = allowed;
  };
  groupPlace cpu = findGroup(root, "cpu", groups, mounts);
  if (cpu.found()) {
    upToMount(cpu, [&](const std::string& directory) {
      long long quota, period;
      if (readNumber(readText(directory + "/cpu.cfs_quota_us"), &quota) &&
          readNumber(readText(directory + "/cpu.cfs_period_us"), &period))
        lowerProcessors(quota, period);
    });
  }
  groupPlace unified = findGroup(root, "", groups, mounts);
  // cpu.max is read only without a v1 cpu group; its "max 100000" form fails readNumber and sets
  // no quota.
  if (!cpu.found() && unified.found()) {
    upToMount(unified, [&](const std::string& directory) {
      std::vector<std::string> max = words(readText(directory + "/cpu.max"));
      long long quota, period;
      if (max.size() >= 2 && readNumber(max[0], &quota) &&
          readNumber(max[1], &period))
        lowerProcessors(quota, period);
    });
  }
  limits.processors = processors;

  // Memory: v1 memory.limit_in_bytes (and the hierarchical limit that
  // memory.stat gives for groups above a container's view), v2 memory.max.
  groupPlace memory = findGroup(root, "memory", groups, mounts);
  if (memory.found()) {
    upToMount(memory, [&](const std::string& directory) {
      long long value;
      if (readNumber(readText(directory + "/memory.limit_in_bytes"), &value))
        lowerLimit((unsigned long long)value, &limits.memory);
    });
    for (const std::string& line :
         textLines(readText(memory.directory + "/memory.stat"))) {
      std::vector<std::string> fields = words(line);
      long long value;
      if (fields.size() == 2 && fields[0] == "hierarchical_memory_limit" &&
          readNumber(fields[1], &value))
        lowerLimit((unsigned long long)value, &limits.memory);
    }
  } else if (unified.found()) {
    upToMount(unified, [&](const std::string& directory) {
      long long value;
      if (readNumber(readText(directory + "/memory.max"), &value))
        lowerLimit((unsigned long long)value, &limits.memory);
    });
  }
  return limits;
}

machineShape probeMachine(bool containerSupport, const std::string& root) {
  machineShape shape;
  shape.activeProcessors = affinityCount();
  shape.physicalMemory = systemMemory();
  shape.threadsPerCore = threadsPerCore();
  // Limits only lower the probed values: a quota of 8 processors on an affinity of 4 leaves 4.
  if (containerSupport) {
    groupLimits limits = readGroupLimits(root);
    if (limits.processors > 0 && limits.processors < shape.activeProcessors)
      shape.activeProcessors = limits.processors;
    if (limits.memory > 0 && limits.memory < shape.physicalMemory)
      shape.physicalMemory = limits.memory;
  }
  return shape;
}

std::string ergonomicCollector(const std::vector<std::string>& options) {
  collectorOptions read = readCollectorOptions(options);
  // A named collector returns before probing, so no /proc files or CPUID are read in that case.
  if (!read.named.empty()) return read.named;
  return chooseCollector(read, probeMachine(read.containerSupport));
}
