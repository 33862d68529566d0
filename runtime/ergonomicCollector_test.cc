/*
 * Checks the launcher's choice of the VM's default garbage collector three ways: chooseCollector
 * on parsed options and a given machineShape, case by case; readGroupLimits on control group files
 * planted under a scratch root that stands for the file system; and ergonomicCollector against
 * what a real java program reports through -XX:+PrintFlagsFinal. The last test changes this
 * process's processor affinity around each case, and the child VMs it starts run under that
 * affinity, so the VM and the launcher see the same processors.
 */
#include "runtime/ergonomicCollector.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/pathText.h"

namespace {

const unsigned long long kMiB = 1ull << 20;
const unsigned long long kGiB = 1ull << 30;

// Creates each directory along an absolute path, parent first; the search starts at index 1 to
// skip the leading slash. mkdir failures, such as a directory that already exists, are ignored, so
// several files can be planted under one tree.
void makeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
  mkdir(path.c_str(), 0755);
}

// Writes `content` to `root` + `path`, making the directories on the way.
void plant(const std::string& root, const std::string& path,
           const std::string& content) {
  std::string full = root + path;
  makeDirectories(full.substr(0, full.rfind('/')));
  writeFile(full, content);
}

}  // namespace

// The VM's rule: two processors, 2 GiB less 256 MiB, two cores' worth of
// processors when cores run several threads; options override it.
TEST(ergonomicCollector, choosesByTheVmRule) {
  // Each case holds a trace name, the options, the machine (processors, memory in bytes, then
  // threads per core, as the two-thread cases show) and the expected collector. With two threads
  // per core, 2 processors make one core and get Serial, while 4 make two cores and get G1. 1792
  // MiB is 2048 less 256, so one byte less drops to Serial.
  struct {
    const char* name;
    std::vector<std::string> options;
    machineShape shape;
    const char* collector;
  } cases[] = {
      {"server class", {}, {2, 2 * kGiB, 1}, "G1"},
      {"one processor", {}, {1, 64 * kGiB, 1}, "Serial"},
      {"memory just enough", {}, {2, 1792 * kMiB, 1}, "G1"},
      {"memory a byte short", {}, {2, 1792 * kMiB - 1, 1}, "Serial"},
      {"two threads of one core", {}, {2, 8 * kGiB, 2}, "Serial"},
      {"two cores of two threads", {}, {4, 8 * kGiB, 2}, "G1"},
      {"processor count option",
       {"-XX:ActiveProcessorCount=1"},
       {8, 8 * kGiB, 1},
       "Serial"},
      {"processor count option raises",
       {"-XX:ActiveProcessorCount=2"},
       {1, 8 * kGiB, 1},
       "G1"},
      {"always server class",
       {"-XX:+AlwaysActAsServerClassMachine"},
       {1, 512 * kMiB, 1},
       "G1"},
      {"never beats always",
       {"-XX:+AlwaysActAsServerClassMachine",
        "-XX:+NeverActAsServerClassMachine"},
       {8, 8 * kGiB, 1},
       "Serial"},
      {"named collector",
       {"-XX:+UseParallelGC"},
       {1, 512 * kMiB, 1},
       "Parallel"},
      {"the last one named wins",
       {"-XX:+UseZGC", "-XX:+UseSerialGC"},
       {8, 8 * kGiB, 1},
       "Serial"},
      {"turned off again",
       {"-XX:+UseSerialGC", "-XX:-UseSerialGC"},
       {8, 8 * kGiB, 1},
       "G1"},
      {"other options",
       {"-Xmx64m", "-XX:+UseCompressedOops", "-Dx=-XX:+UseZGC"},
       {8, 8 * kGiB, 1},
       "G1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.collector,
              chooseCollector(readCollectorOptions(c.options), c.shape));
  }
}

// Control group limits as the VM reads them: cgroup v1 (the controllers
// mounted one by one, as on a hybrid system) and v2, the quota rounded up,
// the smallest limit of the group and those above it, "no limit" values,
// and a container whose mount starts at its own group.
TEST(ergonomicCollector, readsTheControlGroupLimits) {
  // A hybrid mountinfo: cpu,cpuacct and memory each on a cgroup v1 mount of its own, with a tmpfs
  // above them and a cgroup2 unified mount beside them. The fourth field, "/", is the root of the
  // mounted hierarchy.
  const std::string v1Mounts =
      "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup "
      "rw,cpu,cpuacct\n"
      "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup "
      "rw,memory\n"
      "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  // One line per hierarchy, as id:controllers:path; both v1 controllers put the process in
  // /app/job below their mount points.
  const std::string v1Groups =
      "4:memory:/app/job\n2:cpu,cpuacct:/app/job\n0::/\n";
  const std::string v2Mounts =
      "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  const std::string v2Groups = "0::/user.slice/app.scope\n";
  struct file {
    std::string path;
    std::string content;
  };
  // Processors and memory are expected as 0 where there is no limit. A quota is divided by its
  // period and rounded up: 150000/100000 gives 2 and 250000/100000 gives 3. Memory is the smallest
  // limit along the group and its ancestors, such as 2000000000 between a 3000000000 child and a
  // "max" root. When the group's own file shows no limit, hierarchical_memory_limit from
  // memory.stat counts.
  struct {
    const char* name;
    std::string groups;
    std::string mounts;
    std::vector<file> files;
    int processors;
    unsigned long long memory;
  } cases[] = {
      {"v1 without limits",
       v1Groups,
       v1Mounts,
       {{"/sys/fs/cgroup/cpu,cpuacct/app/job/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/app/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/memory/app/job/memory.limit_in_bytes",
         "9223372036854771712\n"}},
       0,
       0},
      {"v1 quota rounded up, limit above the group",
       v1Groups,
       v1Mounts,
       {{"/sys/fs/cgroup/cpu,cpuacct/app/job/cpu.cfs_quota_us", "150000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/app/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/memory/app/job/memory.limit_in_bytes",
         "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/app/memory.limit_in_bytes", "1500000000\n"}},
       2,
       1500000000},
      {"v1 hierarchical limit of a group out of view",
       v1Groups,
       v1Mounts,
       {{"/sys/fs/cgroup/memory/app/job/memory.limit_in_bytes",
         "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/app/job/memory.stat",
         "cache 0\nhierarchical_memory_limit 1073741824\n"}},
       0,
       1073741824},
      {"v2 quota and the smallest limit",
       v2Groups,
       v2Mounts,
       {{"/sys/fs/cgroup/user.slice/app.scope/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/user.slice/cpu.max", "100000 100000\n"},
        {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "3000000000\n"},
        {"/sys/fs/cgroup/user.slice/memory.max", "2000000000\n"},
        {"/sys/fs/cgroup/memory.max", "max\n"}},
       1,
       2000000000},
      {"v2 container: the mount is its own group",
       "0::/\n",
       "30 23 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       {{"/sys/fs/cgroup/cpu.max", "250000 100000\n"},
        {"/sys/fs/cgroup/memory.max", "4294967296\n"}},
       3,
       4294967296},
      {"no control groups", "", "", {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own scratchDirectory, so no case sees another's files; readGroupLimits
    // reads /proc/self and /sys/fs/cgroup below this root.
    scratchDirectory root;
    plant(root.path(), "/proc/self/cgroup", c.groups);
    plant(root.path(), "/proc/self/mountinfo", c.mounts);
    for (const file& f : c.files) plant(root.path(), f.path, f.content);
    groupLimits limits = readGroupLimits(root.path());
    EXPECT_EQ(c.processors, limits.processors);
    EXPECT_EQ(c.memory, limits.memory);
  }
}

namespace {

// The collector that the VM of `java` runs with `options`, from its own
// account of its flags.
std::string collectorOfVm(const std::string& java,
                          const std::vector<std::string>& options) {
  // -version makes the VM exit after printing the final flag values, without running any
  // application.
  std::vector<std::string> argv = {java};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("-XX:+PrintFlagsFinal");
  argv.push_back("-version");
  runResult result = runProgram(argv);
  for (const std::string& line : textLines(result.out)) {
    for (const char* name :
         {"Serial", "Parallel", "G1", "Z", "Shenandoah", "Epsilon"}) {
      // The blanks on both sides match the flag name whole, not inside a longer name; the line
      // must also be a bool flag set to true.
      std::string flag = std::string(" Use") + name + "GC ";
      if (line.find(" bool ") != std::string::npos &&
          line.find(flag) != std::string::npos &&
          line.find("= true") != std::string::npos)
        return name;
    }
  }
  // No Use...GC flag was found true; "?" matches no collector name, so the comparison fails.
  return "?";
}

}  // namespace

// What the launcher works out is what the real VM picks, on this machine
// and with this process bound to one processor, with and without options.
TEST(ergonomicCollector, agreesWithTheRealVm) {
  std::vector<std::string> runtimes = {JAVA_PROGRAM};
  if (hasRuntime(kJava25Home, "Java 25"))
    runtimes.push_back(std::string(kJava25Home) + "/bin/java");
  cpu_set_t all;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
  // The lowest processor this process may use; the one-processor cases bind the process to it
  // alone.
  int first = 0;
  while (!CPU_ISSET(first, &all)) first++;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  struct {
    const char* name;
    const cpu_set_t* affinity;
    std::vector<std::string> options;
  } cases[] = {
      {"this machine", &all, {}},
      {"one processor", &one, {}},
      {"one processor, server class forced",
       &one,
       {"-XX:+AlwaysActAsServerClassMachine"}},
      {"processor count option", &all, {"-XX:ActiveProcessorCount=1"}},
  };
  for (const std::string& java : runtimes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(java + ": " + c.name);
      // The launcher's answer and the child VM both come under this affinity, so they see the same
      // processor count; the full set is restored before the comparison.
      ASSERT_EQ(0, sched_setaffinity(0, sizeof(cpu_set_t), c.affinity));
      std::string expected = ergonomicCollector(c.options);
      std::string actual = collectorOfVm(java, c.options);
      sched_setaffinity(0, sizeof all, &all);
      EXPECT_EQ(expected, actual);
    }
  }
}
