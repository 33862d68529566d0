// The garbage collector that a HotSpot VM (Java 9 to 25; on Linux) picks for
// itself when no option names one: G1 on a "server class machine", Serial
// on a smaller one. The start-up cache puts it into its key, so that a
// cache made under one collector is never handed to a VM that runs another.
//
// The VM's rule: a machine is of the server class when it has at least two
// active processors, at least 2 GiB less 256 MiB of physical memory, and,
// when its cores run more than one thread each, at least two cores' worth of
// processors. "Active processors" and "physical memory" are what the VM
// sees: the processors this process may run on (its affinity), fewer when
// its control group has a CPU quota, and the memory of the machine, less
// when its control group or one above it has a limit. The VM that the
// launcher starts inherits the launcher's affinity and control group, so
// what the launcher reads is what that VM will see.
//
// Design: docs/startup-cache.md.
#ifndef LAUNCHER_RUNTIME_ERGONOMICCOLLECTOR_H
#define LAUNCHER_RUNTIME_ERGONOMICCOLLECTOR_H

#include <string>
#include <vector>

// What the VM's choice depends on.
struct machineShape {
  int activeProcessors = 1;
  unsigned long long physicalMemory = 0;  // bytes
  int threadsPerCore = 1;
};

// What VM options say about the choice. The VM reads its options in order
// and a later one wins over an earlier one.
struct collectorOptions {
  // The collector an option names ("G1", "Serial", "Parallel", "Z",
  // "Shenandoah", "Epsilon", ...; the name in -XX:+Use<name>GC), "" when
  // none does.
  std::string named;
  int activeProcessorCount = 0;    // -XX:ActiveProcessorCount=N; 0: not given
  bool containerSupport = true;    // -XX:-UseContainerSupport turns it off
  bool alwaysServerClass = false;  // -XX:+AlwaysActAsServerClassMachine
  bool neverServerClass = false;   // -XX:+NeverActAsServerClassMachine (wins)
};

// Reads the options that bear on the choice from `options`, in the order
// the VM reads them. Other options are ignored.
collectorOptions readCollectorOptions(const std::vector<std::string>& options);

// The collector of a VM started with `options` on a machine of `shape`: the
// named one, else "G1" or "Serial" by the VM's rule. Pure.
std::string chooseCollector(const collectorOptions& options,
                            const machineShape& shape);

// The machine as a VM started by this process would see it. Every file it
// reads (/proc/self/cgroup, /proc/self/mountinfo and the control group
// files under the mount points named there) is read under `root`: "" for
// the real system, a directory laid out like it for tests. With
// `containerSupport` false the control groups are not read, as the VM then
// does not. The processors are the affinity of this process, the memory
// the system's and the threads per core the processor's own (CPUID, x86
// only; 1 elsewhere), whatever `root` is.
machineShape probeMachine(bool containerSupport, const std::string& root = "");

// The limits of this process's control groups, read under `root` as
// probeMachine does: the processors a CPU quota allows (the quota divided
// by its period, rounded up; 0 when no group on the way up has one) and the
// smallest memory limit of the group and those above it (0 when none has
// one).
struct groupLimits {
  int processors = 0;
  unsigned long long memory = 0;
};
groupLimits readGroupLimits(const std::string& root);

// The collector that a VM started by this process with `options` (the
// environment's options and the launch's, in the order the VM reads them)
// will run: chooseCollector over readCollectorOptions and, when no option
// names one, probeMachine.
std::string ergonomicCollector(const std::vector<std::string>& options);

#endif
