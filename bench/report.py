#!/usr/bin/env python3
"""Turns the measurements of bench/run into bench/results.md and the data
files that bench/chart.gp draws.

Usage: report.py DATA_DIR JAVA OUT.md
       report.py --own-cost DATA_DIR
       report.py --cache-only DATA_DIR OUT.md
With --own-cost only the launcher's own cost is reported, on standard
output (bench/run --own-cost); with --cache-only only the start-up cache's
tables, into OUT.md (bench/run --cache-only).
"""

import glob
import json
import os
import platform
import random
import re
import statistics
import subprocess
import sys
import zipfile

own_cost_only = sys.argv[1:2] == ["--own-cost"]
cache_only = sys.argv[1:2] == ["--cache-only"]
if own_cost_only:
    data = sys.argv[2]
elif cache_only:
    data, out = sys.argv[2:4]
else:
    data, java, out = sys.argv[1:4]

# The launches, in the order of the tables, keyed by interleave.py's labels,
# with their names in the tables and in the chart.
LAUNCHES = [
    ("java", "plain java (`java -Dtavimor.executable.path=… "
     "-Dtavimor.vmoptions=… -cp app.jar Main`)",
     "plain java"),
    ("java-packed", "java given launcher-unix's command line "
     "(`-classpath` the packed file)", "java, packed file"),
    ("app-unix", "launcher-unix, single file", "launcher-unix"),
    ("app-mac", "launcher-mac, single file (JVM in process)", "launcher-mac"),
    ("app-sh", "shell-script stub + jar (`exec java -cp \"$0\" Main`)",
     "shell stub"),
]
# The plain measure of the own cost: (label, name in the table, in the
# chart).
PLAIN = [
    ("true", "`/bin/true` started directly", "direct"),
    ("floor", "the floor: `execFloor /bin/true` (only execv)", "floor"),
    ("plain-unix", "launcher-unix with a .config file beside it "
     "(`javapath /bin/true`)", "launcher-unix"),
    ("plain-packed", "launcher-unix, a packed file with the same directives",
     "packed file"),
    ("plain-dynamic", "launcher-unix-dynamic with a .config file (the twin "
     "that links the C library dynamically; comparison only)",
     "dynamic twin"),
]
# The packed-file measure, as bench/run measured the own cost before.
COSTS = [
    ("exitNow", "`exitNow` started directly", "direct"),
    ("floor", "the floor: `execFloor exitNow` (only execv)", "floor"),
    ("noop-unix", "launcher-unix single file (javapath `exitNow`)",
     "launcher-unix"),
    ("bare-unix", "launcher-unix with a .config file beside it",
     "with .config"),
    ("noop-dynamic", "launcher-unix-dynamic single file (the twin that "
     "links the C library dynamically; comparison only)", "dynamic twin"),
]
# The applications of the start-up cache measurements: (key in the data
# files, name, the jar, what it runs), and the launches compared, keyed by
# interleave.py's labels, with their names in the tables and in the chart.
CACHE_APPS = [
    ("clojure", "clojure", "/usr/share/java/clojure.jar",
     "Debian's clojure evaluating `(println (reduce + (range 100)))`"),
    ("saxon", "Saxon-HE", "/usr/share/java/Saxon-HE.jar",
     "Debian's Saxon-HE running an XSLT 3 grouping of 200 items "
     "(`bench/saxon`)"),
]
CACHE_RUNS = [
    ("jar", "`java -jar`", "java -jar"),
    ("first", "packed, first launch (lists the classes)", "first launch"),
    ("later", "packed, later launch (archive present)", "later launch"),
    ("exit", "reference: `java` with the archive the runtime writes at exit "
     "(the cache made before the class list)", "at-exit archive"),
]


def cache_targets(app, version):
    """(later launches at least this many times faster than java -jar, or
    None where no target is set; first launch at most this many times
    java -jar's time)."""
    if app == "clojure":
        return (2.4 if int(version) >= 24 else 2.0), 1.10
    return None, 1.10


# --- statistics ---------------------------------------------------------------
def percentile(values, p):
    """The p-th percentile (0..100), interpolated between ranks."""
    ordered = sorted(values)
    if len(ordered) == 1:
        return ordered[0]
    position = (len(ordered) - 1) * p / 100.0
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def bootstrap(statistic, rounds, repetitions=1000):
    """95% interval of statistic(round indices) over resampled rounds: how
    far the result could move with another run of the same length."""
    chance = random.Random(7)
    indices = range(rounds)
    results = sorted(statistic(chance.choices(indices, k=rounds))
                     for _ in range(repetitions))
    return (results[int(0.025 * repetitions)],
            results[int(0.975 * repetitions) - 1])


def load_rounds(name):
    path = os.path.join(data, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        measured = json.load(f)
    # seconds to ms
    measured["wall"] = {k: [t * 1000 for t in v] for k, v in measured["wall"].items()}
    measured["cpu"] = {k: [t * 1000 for t in v] for k, v in measured["cpu"].items()}
    return measured


def pair_ratios(wall, key, base):
    return [a / b for a, b in zip(wall[key], wall[base])]


def differences(wall, key, base):
    return [a - b for a, b in zip(wall[key], wall[base])]


def median_of(values, indices):
    return statistics.median([values[i] for i in indices])


# --- text helpers ---------------------------------------------------------------
def run(command):
    try:
        done = subprocess.run(command, capture_output=True, text=True)
        return (done.stdout + done.stderr).strip()
    except OSError:
        return "not installed"


def first_line(text):
    return text.splitlines()[0] if text else ""


def read_lines(name):
    path = os.path.join(data, name)
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.strip() for line in f if line.strip()]


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def memory():
    with open("/proc/meminfo") as f:
        kib = int(f.readline().split()[1])
    return "%.1f GiB" % (kib / 1024 / 1024)


def os_name():
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return platform.system()


def fmt(value, digits=1):
    return ("%%.%df" % digits) % value


def size_name(n):
    for unit, size in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= size:
            return "%d %s" % (n // size, unit)
    return "%d B" % n


def thousands(n):
    return "{:,}".format(n)


def time_text(ms):
    if ms >= 100:
        return "%.0f ms" % ms
    if ms >= 1:
        return "%.2f ms" % ms
    return "%.1f µs" % (ms * 1000)




def class_sources(name):
    """From a class loading log: (classes loaded, those from a class-data
    archive, [(count, source)] of the others, most first)."""
    total = shared = 0
    others = {}
    for line in read_lines(name):
        match = re.search(r"source: (.*)$", line)
        if not match:
            continue
        total += 1
        if match.group(1).startswith("shared objects file"):
            shared += 1
        else:
            source = re.sub(r"^(file|jar):", "", match.group(1))
            others[source] = others.get(source, 0) + 1
    return total, shared, sorted(((n, s) for s, n in others.items()),
                                 reverse=True)


# --- the start-up cache ----------------------------------------------------------
def load_cache():
    """{(app, version): rounds} of the cache measurements found."""
    found = {}
    for app, *_ in CACHE_APPS:
        for path in glob.glob(os.path.join(data, "cache-%s-*.json" % app)):
            version = os.path.basename(path)[len("cache-%s-" % app):-len(".json")]
            found[(app, version)] = load_rounds("cache-%s-%s" % (app, version))
    return found


def cache_versions(found):
    return sorted({version for _, version in found}, key=int, reverse=True)


def cache_target_rows(found):
    """The rows of the targets table for the start-up cache."""
    rows = []
    if not any(int(version) >= 24 for version in cache_versions(found)):
        rows.append(("start-up cache on Java 24+", "", "not measured", None,
                     "no Java 24+ runtime installed"))
    for app, name, _, _ in CACHE_APPS:
        for version in cache_versions(found):
            if (app, version) not in found:
                continue
            measured = found[(app, version)]
            faster, slower = cache_targets(app, version)
            wall = measured["wall"]
            n = measured["rounds"]
            jar = statistics.median(wall["jar"])
            later = statistics.median(wall["later"])
            speedup_interval = bootstrap(
                lambda idx: median_of(wall["jar"], idx) /
                median_of(wall["later"], idx), n)
            first = statistics.median(wall["first"]) / jar
            first_interval = bootstrap(
                lambda idx: median_of(wall["first"], idx) /
                median_of(wall["jar"], idx), n)
            rows.append((
                "start-up cache, %s on Java %s: first launch vs `java -jar` "
                "(ratio of medians)" % (name, version),
                "≤ %s×" % fmt(slower, 2),
                "%s× (%s ms vs %s ms)" % (fmt(first, 2), fmt(
                    statistics.median(wall["first"]), 0), fmt(jar, 0)),
                first <= slower, "%d interleaved rounds; 95%% interval %s×–%s×" % (
                    n, fmt(first_interval[0], 2), fmt(first_interval[1], 2))))
            rows.append((
                "start-up cache, %s on Java %s: later launches faster than "
                "`java -jar` (ratio of medians)" % (name, version),
                "≥ %s×" % fmt(faster, 2) if faster else "(reported)",
                "%s× (%s ms)" % (fmt(jar / later, 2), fmt(later, 0)),
                None if faster is None else jar / later >= faster,
                "95%% interval %s×–%s×" % (
                    fmt(speedup_interval[0], 2), fmt(speedup_interval[1], 2))))
            if "exit" not in wall:
                continue
            exit = statistics.median(wall["exit"])
            exit_interval = bootstrap(
                lambda idx: median_of(wall["later"], idx) /
                median_of(wall["exit"], idx), n)
            rows.append((
                "start-up cache, %s on Java %s: later launch vs the archive "
                "the runtime writes at exit, the cache made before "
                "(ratio of medians)" % (name, version),
                "≤ 1.00×",
                "%s× (%s ms vs %s ms; that archive: %s× faster than "
                "`java -jar`)" % (fmt(later / exit, 2), fmt(later, 0),
                                  fmt(exit, 0), fmt(jar / exit, 2)),
                later <= exit, "95%% interval %s×–%s×" % (
                    fmt(exit_interval[0], 2), fmt(exit_interval[1], 2))))
    return rows


def emit_cache_section(found):
    emit("## Start-up cache on real applications")
    emit("")
    emit("Two applications from Debian packages, each packed with "
         "`launcher-pack --startup-cache` together with the libraries its "
         "manifest's `Class-Path` names (merged into the one file), against "
         "`java -jar` on the same runtime: %s. The cache is where a user's "
         "goes, under `$XDG_CACHE_HOME`, here a directory of the run's data "
         "directory. Per application and runtime these commands ran "
         "interleaved; before each first launch its cache directory was "
         "emptied, and before every run the background creation that a "
         "first launch leaves was ended, so that it never ran beside a "
         "timed launch. The reference row is `java` itself on the same "
         "packed file and job with the archive the runtime writes as a whole "
         "run ends (Java 13-23: `-XX:ArchiveClassesAtExit`, over the "
         "runtime's default archive; 24+: an ahead-of-time cache recorded "
         "with `-XX:AOTMode=record`, then created): what the start-up cache "
         "made before its first launch only listed classes, made once "
         "before the rounds and not timed. *Ratio* is a median divided by "
         "the median of `java -jar`." % "; ".join(
             "%s (`%s`)" % (what, jar) for _, _, jar, what in CACHE_APPS))
    emit("")
    if not found:
        emit("Not measured: no runtime.")
        emit("")
        return
    emit("| application | runtime | launch | median ms | quartiles ms | processor ms | ratio to `java -jar` | median pair ratio |")
    emit("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for app, name, _, _ in CACHE_APPS:
        for version in cache_versions(found):
            if (app, version) not in found:
                continue
            measured = found[(app, version)]
            wall = measured["wall"]
            jar = statistics.median(wall["jar"])
            runs = [run for run in CACHE_RUNS if run[0] in wall]
            for i, (key, label, _) in enumerate(runs):
                emit("| %s | %s | %s | %s | %s–%s | %s | %s | %s |" % (
                    name if i == 0 else "",
                    "Java %s (%d rounds)" % (version, measured["rounds"])
                    if i == 0 else "", label,
                    fmt(statistics.median(wall[key]), 0),
                    fmt(percentile(wall[key], 25), 0),
                    fmt(percentile(wall[key], 75), 0),
                    fmt(statistics.median(measured["cpu"][key]), 0),
                    fmt(statistics.median(wall[key]) / jar, 3),
                    fmt(statistics.median(pair_ratios(wall, key, "jar")), 3)))
    emit("")
    emit("Processor time counts the launch's process and the children it "
         "waited for (user + system, all cores), so it can exceed the "
         "wall-clock time; it leaves out the detached background creation.")
    emit("")
    for app, name, _, _ in CACHE_APPS:
        for version in cache_versions(found):
            if (app, version) not in found:
                continue
            made = read_lines("cache-%s-%s-made.txt" % (app, version))
            runtime = (read_lines("cache-java-%s.txt" % version) or ["?"])[0]
            emit("%s on Java %s (%s):" % (name, version, runtime))
            emit("")
            if made:
                launch_s, after_s, size = made[0].split()
                emit("- The first launch lists the classes it loads "
                     "(`-XX:DumpLoadedClassList`); once it has ended, a "
                     "detached background process (nice 10) makes the archive "
                     "from that list (`-Xshare:dump`%s). When the archive of the "
                     "later launches was made, the first launch took %s s and "
                     "the archive (%s MiB) was in place %s s after it ended "
                     "(not part of any timed launch)." % (
                         ", with `-XX:+AOTClassLinking`" if int(version) >= 24
                         else "", fmt(float(launch_s), 2),
                         fmt(int(size) / 1048576.0, 1), fmt(float(after_s), 2)))
            left = found[(app, version)].get("left_behind", {}).get("first", 0)
            if left:
                emit("- Before the run after each first launch, `interleave.py` "
                     "ended the background creation it had left: %d processes "
                     "over %d first launches (warm-up included)." % (
                         left, found[(app, version)]["rounds"] +
                         found[(app, version)]["warmup"]))
            later_total, later_shared, later_others = class_sources(
                "classes-%s-%s-later.log" % (app, version))
            jar_total, jar_shared, _ = class_sources(
                "classes-%s-%s-jar.log" % (app, version))
            if later_total and jar_total:
                emit("- Where a later launch's time goes (the runtime's class "
                     "loading log): `java -jar` loaded %d classes, %d of them "
                     "from the runtime's own archive of JDK classes; a later "
                     "launch loaded %d, %d from the cache%s." % (
                         jar_total, jar_shared, later_total, later_shared,
                         " and the others from %s" % ", ".join(
                             "%s (%d)" % (source, count)
                             for count, source in later_others[:3])
                         if later_others else ""))
            emit("")


def write_cache_chart(found):
    with open(os.path.join(data, "cache.dat"), "w") as f:
        f.write("# x label median q1 q3 ratio-to-java-jar colour\n")
        x = 0
        for app, name, _, _ in CACHE_APPS:
            for version in sorted(cache_versions(found), key=int):
                if (app, version) not in found:
                    continue
                wall = found[(app, version)]["wall"]
                jar = statistics.median(wall["jar"])
                for colour, (key, _, short) in enumerate(CACHE_RUNS):
                    if key not in wall:
                        continue
                    median = statistics.median(wall[key])
                    f.write('%d "%s %s: %s" %f %f %f %f %d\n' % (
                        x, name, version, short, median,
                        percentile(wall[key], 25), percentile(wall[key], 75),
                        median / jar, colour))
                    x += 1
                x += 1

# The start-up cache's tables alone (bench/run --cache-only): nothing else
# was measured.
if cache_only:
    lines = []
    emit = lines.append
    cache = load_cache()
    emit("| what | target | measured | met | spread |")
    emit("| --- | --- | --- | --- | --- |")
    for what, target, measured, met, note in cache_target_rows(cache):
        emit("| %s | %s | %s | %s | %s |" % (
            what, target, measured,
            "—" if met is None else "met" if met else "**no**", note))
    emit("")
    emit_cache_section(cache)
    emit("Load average (1, 5, 15 min): start %s; end %s." % (
        (read_lines("load-start.txt") or ["?"])[0],
        (read_lines("load-end.txt") or ["?"])[0]))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    sys.exit(0)


# --- the launcher's own cost -----------------------------------------------------
def syscalls_before_exec(name):
    """(system calls, {name: count}) that the program of strace-NAME.txt
    made between its own execve and the one of its target."""
    counts = {}
    lines_seen = read_lines("strace-%s.txt" % name)
    for line in lines_seen[1:]:
        if line.startswith("+++") or line.startswith("---"):
            continue
        call = line.split("(", 1)[0]
        if call == "execve":
            return sum(counts.values()), counts
        counts[call] = counts.get(call, 0) + 1
    return None, {}


def instructions_before_exec(name):
    """The instructions that callgrind counted until the program called
    execve (its dump before execve), or None."""
    for path in sorted(glob.glob(os.path.join(data, "callgrind-%s.out*" % name))):
        with open(path) as f:
            text = f.read()
        if "--dump-before=execve" not in text:
            continue
        match = re.search(r"^summary: *([0-9]+)", text, re.M)
        if match:
            return int(match.group(1))
    return None


cost = load_rounds("cost")
cost_wall = cost["wall"]
cost_n = cost["rounds"]
own = {key: differences(cost_wall, key, "exitNow") for key, *_ in COSTS}
own_cpu = {key: differences(cost["cpu"], key, "exitNow") for key, *_ in COSTS}
own_median = {key: statistics.median(own[key]) for key, *_ in COSTS}
own_ratio = own_median["noop-unix"] / own_median["floor"]
own_ratio_interval = bootstrap(
    lambda idx: median_of(own["noop-unix"], idx) / median_of(own["floor"], idx),
    cost_n)
cost_faults = cost.get("faults", {})
rss = {name: [int(v) for v in read_lines("rss-%s.txt" % name)]
       for name in ("exitNow", "floor", "noop-unix", "bare-unix",
                    "noop-dynamic", "java")}

plain_run = load_rounds("plain")
plain_wall = plain_run["wall"]
plain_n = plain_run["rounds"]
plain_own = {key: differences(plain_wall, key, "true") for key, *_ in PLAIN}
plain_median = {key: statistics.median(plain_own[key]) for key, *_ in PLAIN}
plain_faults = {key: statistics.median(plain_run["faults"][key]) for key, *_ in PLAIN}


def plain_ratio(key):
    return plain_median[key] / plain_median["floor"]


def plain_interval(key):
    return bootstrap(lambda idx: median_of(plain_own[key], idx) /
                     median_of(plain_own["floor"], idx), plain_n)


plain_calls = {key: syscalls_before_exec(key) for key, *_ in PLAIN}
plain_instructions = {key: instructions_before_exec(key) for key, *_ in PLAIN}
own_cost_targets = [
    ("launcher-unix's own cost vs the floor's, measured plainly "
     "(`javapath /bin/true` in a .config file, against `/bin/true`)",
     "≤ 1.5×", "%s ms vs %s ms: ×%s" % (
         fmt(plain_median["plain-unix"], 3), fmt(plain_median["floor"], 3),
         fmt(plain_ratio("plain-unix"), 2)),
     plain_ratio("plain-unix") <= 1.5,
     "%d interleaved rounds, medians of per-round differences; 95%% "
     "interval of the ratio ×%s–×%s" % (
         plain_n, fmt(plain_interval("plain-unix")[0], 2),
         fmt(plain_interval("plain-unix")[1], 2))),
    ("launcher-unix's own cost vs the floor's, packed file on `exitNow`",
     "≤ 1.25×", "%s ms vs %s ms: ×%s" % (
         fmt(own_median["noop-unix"], 3), fmt(own_median["floor"], 3),
         fmt(own_ratio, 2)),
     own_ratio <= 1.25,
     "%d interleaved rounds, medians of per-round differences; 95%% interval "
     "of the ratio ×%s–×%s" % (cost_n, fmt(own_ratio_interval[0], 2),
                               fmt(own_ratio_interval[1], 2))),
]


def count_text(value):
    return "—" if value is None else thousands(value)


def emit_own_cost(emit):
    """The section on the launcher's own cost."""
    emit("## The launcher's own cost")
    emit("")
    emit("What launcher-unix adds to every launch, against the floor: "
         "`execFloor`, a static program that does nothing but execv its "
         "arguments, the least any launcher that is a program of its own "
         "can cost. Measured two ways, each in one run of its own, its "
         "commands strictly interleaved; *own cost* is the median of the "
         "per-round differences to starting the target directly, and the "
         "ratio is the launcher's own cost over the floor's, with the 95% "
         "interval of resampled rounds.")
    emit("")
    load_plain = (read_lines("load-plain.txt") or ["?"])[0]
    emit("### Measured plainly")
    emit("")
    emit("A bare launcher-unix with a configuration file beside it saying "
         "`javapath /bin/true`, against `/bin/true` started directly; the "
         "floor is `execFloor /bin/true`. %d rounds (after %d of warm-up); "
         "load at the start %s. Page faults are the kernel's count of minor "
         "faults (`wait4`), less `/bin/true`'s own; system calls (strace) "
         "and instructions (callgrind, user space) are counted from the "
         "program's start until it calls execve, and do not vary from run "
         "to run." % (plain_n, plain_run["warmup"], load_plain))
    emit("")
    emit("| program | median ms | own cost ms | own cost quartiles ms | ratio to the floor (95% interval) | page faults | system calls | instructions |")
    emit("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for key, label, _ in PLAIN:
        direct = key == "true"
        if direct:
            ratio = "—"
        else:
            low, high = plain_interval(key) if key != "floor" else (1, 1)
            ratio = "×%s" % fmt(plain_ratio(key), 2) + (
                "" if key == "floor" else " (%s–%s)" % (fmt(low, 2), fmt(high, 2)))
        emit("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
            label, fmt(statistics.median(plain_wall[key]), 3),
            "—" if direct else fmt(plain_median[key], 3),
            "—" if direct else "%s–%s" % (
                fmt(percentile(plain_own[key], 25), 3),
                fmt(percentile(plain_own[key], 75), 3)),
            ratio,
            "%d" % plain_faults[key] if direct else
            "%d" % (plain_faults[key] - plain_faults["true"]),
            "—" if direct else count_text(plain_calls[key][0]),
            "—" if direct else count_text(plain_instructions[key])))
    emit("")
    load_cost = (read_lines("load-cost.txt") or ["?"])[0]
    emit("### Measured on a packed file")
    emit("")
    emit("As `bench/run` measured the own cost before: the packed file whose "
         "\"javapath\" is `exitNow`, a static program that exits at once, "
         "against starting `exitNow` directly; the floor is `execFloor "
         "exitNow`. %d rounds (after %d of warm-up); load at the start %s. "
         "Processor time and minor page faults are the kernel's account of "
         "the process (`wait4`)." % (cost_n, cost["warmup"], load_cost))
    emit("")
    emit("| program | median ms | own cost ms | own cost quartiles ms | ratio to the floor | processor ms (own) | page faults | peak RSS KiB |")
    emit("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for key, label, _ in COSTS:
        times = cost_wall[key]
        peak = max(rss[key]) if rss.get(key) else None
        processor = statistics.median(cost["cpu"][key])
        own_processor = statistics.median(own_cpu[key])
        faults = (statistics.median(cost_faults[key]) if key in cost_faults
                  else None)
        direct = key == "exitNow"
        emit("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
            label, fmt(statistics.median(times), 3),
            "—" if direct else fmt(own_median[key], 3),
            "—" if direct else "%s–%s" % (
                fmt(percentile(own[key], 25), 3), fmt(percentile(own[key], 75), 3)),
            "—" if direct else "×%s" % fmt(own_median[key] / own_median["floor"], 2),
            fmt(processor, 3) + ("" if direct else " (%s)" % fmt(own_processor, 3)),
            "—" if faults is None else "%d" % faults,
            "—" if peak is None else "%d" % peak))
    emit("")
    emit("Why the two measures differ (README, \"Performance\"):")
    emit("")
    emit("- What the launcher does: the plain measure runs a bare launcher "
         "with a configuration file, which searches its own image's tail "
         "for an archive that is not there (one 4 KiB read, then its ELF "
         "header says that nothing follows the image); the packed file "
         "finds its end record in its last bytes and reads its directives "
         "from there. Side by side in the plain run: ×%s with a .config "
         "file, ×%s packed; in the packed-file run ×%s with a .config file, "
         "×%s packed." % (
             fmt(plain_ratio("plain-unix"), 2),
             fmt(plain_ratio("plain-packed"), 2),
             fmt(own_median["bare-unix"] / own_median["floor"], 2),
             fmt(own_ratio, 2)))
    emit("- What the floor costs at the time: the floor is an exec and "
         "some two dozen page faults, the kernel's memory management, whose "
         "cost on a shared virtual machine swings with the host's load "
         "more than the launcher's own work does, so the same extra work "
         "is a smaller ratio when the floor is slow. Here the floor took "
         "%s ms plainly (load %s) and %s ms on the packed file (load %s)." % (
             fmt(plain_median["floor"], 3), load_plain.split()[0],
             fmt(own_median["floor"], 3), load_cost.split()[0]))
    emit("- The target started: `/bin/true` links the C library "
         "dynamically (%d page faults of its own), `exitNow` is static; "
         "both are started directly as well and subtracted, so this "
         "changes little." % plain_faults["true"])
    emit("")
    emit("Where the launcher's own cost goes, beside the floor's (plain "
         "measure):")
    emit("")
    calls_unix, top_unix = plain_calls["plain-unix"]
    calls_floor, _ = plain_calls["floor"]
    if calls_unix is not None and calls_floor is not None:
        emit("- System calls before exec: %d for launcher-unix, %d for the "
             "floor (the C library's own start-up); the launcher's most "
             "frequent: %s." % (
                 calls_unix, calls_floor, ", ".join(
                     "%s %d" % (name, count) for name, count in sorted(
                         top_unix.items(), key=lambda item: -item[1])[:5])))
    if plain_instructions["plain-unix"] and plain_instructions["floor"]:
        emit("- Instructions before exec: %s for launcher-unix, %s for the "
             "floor, most of them the static C library's start-up (reading "
             "the environment for its tunables, probing the processor's "
             "caches), which every static program runs." % (
                 thousands(plain_instructions["plain-unix"]),
                 thousands(plain_instructions["floor"])))
    emit("- Page faults of its own: %d for launcher-unix, %d for the floor: "
         "its larger image and heap." % (
             plain_faults["plain-unix"] - plain_faults["true"],
             plain_faults["floor"] - plain_faults["true"]))
    emit("- The twin that links the C library dynamically "
         "(launcher-unix-dynamic, which valgrind checks): ×%s, %d page "
         "faults, %s system calls, %s instructions: the dynamic loader "
         "mapping and relocating the C library before `main`." % (
             fmt(plain_ratio("plain-dynamic"), 2),
             plain_faults["plain-dynamic"] - plain_faults["true"],
             count_text(plain_calls["plain-dynamic"][0]),
             count_text(plain_instructions["plain-dynamic"])))
    emit("- Peak RSS is the largest *maximum resident set size* that "
         "`/usr/bin/time -v` reported over 5 runs; with exec in place it is "
         "the larger of the launcher's image and `exitNow`'s. For scale, "
         "plain java on the tiny program peaks at %d KiB." % (
             max(rss["java"]) if rss["java"] else 0))
    emit("")


if own_cost_only:
    section = []
    section.append("| what | target | measured | met | spread |")
    section.append("| --- | --- | --- | --- | --- |")
    for what, target, measured, met, note in own_cost_targets:
        section.append("| %s | %s | %s | %s | %s |" % (
            what, target, measured, "met" if met else "**no**", note))
    section.append("")
    emit_own_cost(section.append)
    print("\n".join(section))
    sys.exit(0)


lines = []
emit = lines.append

# --- whole launches -------------------------------------------------------------
launch = load_rounds("launch")
launch_wall = launch["wall"]
launch_n = launch["rounds"]
launch_ratio = {key: pair_ratios(launch_wall, key, "java") for key, *_ in LAUNCHES}


def launch_interval(key):
    ratios = launch_ratio[key]
    return bootstrap(lambda idx: median_of(ratios, idx), launch_n)


# --- the start-up cache ----------------------------------------------------------
cache = load_cache()
versions = cache_versions(cache)

# --- microbenchmarks --------------------------------------------------------------
with open(os.path.join(data, "micro.json")) as f:
    micro = json.load(f)
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}
micro_median = {}   # run_name -> (real ms, cpu ms)
micro_stddev = {}
micro_bigo = {}     # family -> (big_o, rms)
for b in micro["benchmarks"]:
    scale = UNIT_MS[b.get("time_unit", "ns")]
    kind = b.get("aggregate_name")
    if b["run_type"] == "iteration" and b.get("repetitions", 1) == 1:
        micro_median[b["run_name"]] = (b["real_time"] * scale, b["cpu_time"] * scale)
    elif kind == "median":
        micro_median[b["run_name"]] = (b["real_time"] * scale, b["cpu_time"] * scale)
    elif kind == "stddev":
        micro_stddev[b["run_name"]] = b["real_time"] * scale
    elif kind == "BigO":
        micro_bigo[b["run_name"]] = [b["big_o"], None]
    elif kind == "RMS":
        micro_bigo.setdefault(b["run_name"], ["?", None])[1] = b["rms"]


def micro_ms(name):
    return micro_median[name][0]


# --- the targets ----------------------------------------------------------------
def ratio_note(key):
    ratios = launch_ratio[key]
    low, high = launch_interval(key)
    return ("%d pairs; quartiles %s–%s, 10th–90th percentile %s–%s; "
            "95%% interval of the median %s–%s" % (
                len(ratios), fmt(percentile(ratios, 25), 3),
                fmt(percentile(ratios, 75), 3), fmt(percentile(ratios, 10), 3),
                fmt(percentile(ratios, 90), 3), fmt(low, 3), fmt(high, 3)))


def micro_note(name):
    if name not in micro_stddev:
        return "one repetition"
    return "median of the repetitions, stddev %s" % time_text(micro_stddev[name])


unix_ratio = statistics.median(launch_ratio["app-unix"])
mac_ratio = statistics.median(launch_ratio["app-mac"])
zip_ratio = (micro_ms("BM_zipCommentWithoutArchive/1073741824") /
             micro_ms("BM_zipCommentWithoutArchive/65536"))
addpath = micro_ms("BM_addPathLines/10000")
addjars = micro_ms("BM_addJars/10000")
targets = [
    ("packed launcher-unix launch vs plain java with the same property "
     "(median of per-pair ratios)", "≤ 1.01", fmt(unix_ratio, 3),
     unix_ratio <= 1.01, ratio_note("app-unix")),
    ("packed launcher-mac launch vs plain java with the same property "
     "(median of per-pair ratios)", "≤ 1.00", fmt(mac_ratio, 3),
     mac_ratio <= 1.00, ratio_note("app-mac")),
] + own_cost_targets + [
    ('10,000 "addpath" lines', "≤ 10 ms", time_text(addpath), addpath <= 10.0,
     micro_note("BM_addPathLines/10000")),
    ('"addjars" over 10,000 jars', "≤ 5 ms", time_text(addjars),
     addjars <= 5.0, micro_note("BM_addJars/10000")),
    ("comment search without an archive, 1 GiB file vs 64 KiB", "≤ 2×",
     fmt(zip_ratio, 2) + "×", zip_ratio <= 2.0, "%s vs %s" % (
         time_text(micro_ms("BM_zipCommentWithoutArchive/1073741824")),
         time_text(micro_ms("BM_zipCommentWithoutArchive/65536")))),
]
targets += cache_target_rows(cache)

# --- the report -------------------------------------------------------------------
wait = (read_lines("wait.txt") or ["?"])[0]
load_start = (read_lines("load-start.txt") or ["?"])[0]
load_end = (read_lines("load-end.txt") or ["?"])[0]

emit("# Launcher performance")
emit("")
emit("Written by `bench/run`; every number below comes from one run of it on "
     "the machine described at the end. Times are wall-clock. Commands that "
     "are compared ran strictly interleaved (`bench/interleave.py`): round "
     "after round, each command once per round in an order shuffled per "
     "round, so that every round gives one pair per comparison.")
emit("")
if wait == "busy":
    emit("**Measured on a busy machine:** the 1-minute load average did not "
         "drop below 1.0 within 25 minutes, so the numbers carry the noise of "
         "other work (load at start: %s)." % load_start)
    emit("")
elif wait == "not-waited":
    emit("**Measured without waiting for a quiet machine** (`--no-wait`; "
         "load at start: %s)." % load_start)
    emit("")

emit("## Targets")
emit("")
emit("| what | target | measured | met | spread |")
emit("| --- | --- | --- | --- | --- |")
for what, target, measured, met, note in targets:
    emit("| %s | %s | %s | %s | %s |" % (
        what, target, measured,
        "—" if met is None else "met" if met else "**no**", note))
emit("")

# Whole launches.
emit("## Whole launches of a tiny Java program")
emit("")
emit("`bench/Main.java` prints one line. %d rounds (after %d of warm-up); "
     "*pair ratio* is a command's time divided by plain java's time in the "
     "same round." % (launch_n, launch["warmup"]))
emit("")
emit("| launch | median ms | quartiles ms | median pair ratio | pair ratio quartiles | 10th–90th percentile |")
emit("| --- | --- | --- | --- | --- | --- |")
for key, label, _ in LAUNCHES:
    times = launch_wall[key]
    ratios = launch_ratio[key]
    emit("| %s | %s | %s–%s | %s | %s–%s | %s–%s |" % (
        label, fmt(statistics.median(times)), fmt(percentile(times, 25)),
        fmt(percentile(times, 75)),
        fmt(statistics.median(ratios), 3), fmt(percentile(ratios, 25), 3),
        fmt(percentile(ratios, 75), 3), fmt(percentile(ratios, 10), 3),
        fmt(percentile(ratios, 90), 3)))
emit("")
plain = statistics.median(launch_wall["java"])
packed_ratio = statistics.median(launch_ratio["java-packed"])
unix_minus_packed = statistics.median(
    differences(launch_wall, "app-unix", "java-packed"))
emit("What the rows say:")
emit("")
cds_lines = [re.sub(r"^(\[[^]]*\])+ *", "", line)
             for line in read_lines("cds-launcher.txt")]
emit("- On Java 9 and later both launchers put their own file first on the "
     "class path (`-classpath <packed file>`; `-Djava.class.path=` in "
     "process), where `java -cp app.jar` puts the jar, and pass no boot "
     "class path option: the runtime starts the same way%s." % (
         ", and class-data sharing keeps its archived module graph "
         "(`-Xlog:cds` with launcher-unix's command line: %s)" % "; ".join(
             "\"%s\"" % line for line in cds_lines) if cds_lines else ""))
emit("- launcher-unix builds the command line and then replaces itself with "
     "`java` (execv in its own process): no second process, no wait. What "
     "it adds is its own start before that, %s ms per launch in the "
     "section below, against a plain java launch of %s ms (median pair "
     "difference to java given its exact command line here: %s ms)." % (
         fmt(own_median["noop-unix"], 2), fmt(plain),
         fmt(unix_minus_packed, 2)))
emit("- Java reading the application from the packed file (the launcher's "
     "image with the jar after it) rather than from `app.jar`: pair ratio "
     "%s for java given exactly the command line launcher-unix builds." %
     fmt(packed_ratio, 3))
emit("- launcher-mac creates the VM in its own process from the runtime's "
     "`libjvm.so`, without the `java` program's own start-up: median pair "
     "ratio %s." % fmt(mac_ratio, 3))
emit("- Single pairs spread widely on this machine (10th–90th percentile "
     "of launcher-unix's pair ratios: %s–%s), which is why the comparison "
     "takes hundreds of pairs and quotes their median." % (
         fmt(percentile(launch_ratio["app-unix"], 10), 3),
         fmt(percentile(launch_ratio["app-unix"], 90), 3)))
emit("")

emit_own_cost(emit)

# The start-up cache.
emit_cache_section(cache)

# Microbenchmarks.
emit("## Microbenchmarks")
emit("")
emit("Google Benchmark (`build-bench/bench/launcherBench`), median of the "
     "repetitions; *fit* is the library's complexity estimate over the "
     "sizes shown, with its RMS error. *Growth* compares each size with "
     "the smallest: linear growth makes the two factors equal.")
emit("")
FAMILIES = [
    ("BM_zipCommentWithArchive", "comment search, archive at the end",
     lambda n: "%s file" % size_name(n), "comment, archive"),
    ("BM_zipCommentWithoutArchive", "comment search, no archive (last 65,557 bytes read)",
     lambda n: "%s file" % size_name(n), "comment, no archive"),
    ("BM_addPathLines", 'configuration of "addpath" lines only',
     lambda n: "%s lines" % thousands(n), "addpath lines"),
    ("BM_configFileParse", "configuration parsing, mixed directives",
     lambda n: "%s lines" % thousands(n), "config, mixed"),
    ("BM_addJars", '"addjars"', lambda n: "%s jars" % thousands(n), "addjars"),
    ("BM_createPath", "class path joining (createPath)",
     lambda n: "%s entries" % thousands(n), "createPath"),
    ("BM_createAbsolutePathLongPath", "createAbsolutePath, long relative path",
     lambda n: "%s components" % thousands(n), "abs. path, long"),
    ("BM_createAbsolutePathDeepBase", "createAbsolutePath, deep base directory",
     lambda n: "%s levels" % thousands(n), "abs. path, deep base"),
]
emit("| benchmark | input | median | CPU | stddev | growth | fit |")
emit("| --- | --- | --- | --- | --- | --- | --- |")
chart = []
for family, label, describe, _ in FAMILIES:
    names = sorted((n for n in micro_median if n.startswith(family + "/")),
                   key=lambda n: int(n.split("/")[1]))
    bigo, rms = micro_bigo.get(family, ["?", None])
    fit = "O(%s)" % ("1" if bigo == "(1)" else bigo) + (
        ", RMS %.0f%%" % (rms * 100) if rms is not None else "")
    for i, name in enumerate(names):
        n = int(name.split("/")[1])
        real, cpu = micro_median[name]
        first_n = int(names[0].split("/")[1])
        growth = ("time ×%.1f for input ×%s" % (
            real / micro_median[names[0]][0], thousands(n // first_n))
            if i > 0 else "")
        stddev = (time_text(micro_stddev[name]) if name in micro_stddev
                  else "—")
        emit("| %s | %s | %s | %s | %s | %s | %s |" % (
            label if i == 0 else "", describe(n), time_text(real),
            time_text(cpu), stddev, growth, fit if i == 0 else ""))
        chart.append((family, n, real))
emit("")

emit("## Machine and runtimes")
emit("")
uname = platform.uname()
emit("| | |")
emit("| --- | --- |")
emit("| CPU | %s |" % cpu_model())
emit("| cores | %d |" % os.cpu_count())
emit("| memory | %s |" % memory())
emit("| kernel | %s %s |" % (uname.system, uname.release))
emit("| system | %s |" % os_name())
emit("| Java (launches, own cost) | %s |" % " / ".join(run([java, "-version"]).splitlines()))
for version in versions:
    emit("| Java %s (start-up cache) | %s |" % (
        version, (read_lines("cache-java-%s.txt" % version) or ["?"])[0]))
emit("| clojure | %s |" % run(["dpkg-query", "-W", "-f=${Version}", "clojure"]))
emit("| Saxon-HE | %s |" % run(["dpkg-query", "-W", "-f=${Version}",
                                "libsaxonhe-java"]))
emit("| compiler | %s |" % first_line(run(["c++", "--version"])))
emit("| Google Benchmark | %s (library built as %s) |" % (
    run(["dpkg-query", "-W", "-f=${Version}", "libbenchmark-dev"]),
    micro["context"].get("library_build_type", "?")))
emit("| load average (1, 5, 15 min) | start %s; end %s%s |" % (
    load_start, load_end,
    "; waited for a quiet machine" if wait == "quiet" else ""))
emit("")

with open(out, "w") as f:
    f.write("\n".join(lines))

# --- data for the chart -------------------------------------------------------------
with open(os.path.join(data, "launch.dat"), "w") as f:
    f.write("# label median p10 q1 q3 p90 (pair ratios to plain java)\n")
    for key, _, short in LAUNCHES:
        if key == "java":
            continue
        r = launch_ratio[key]
        f.write('"%s" %f %f %f %f %f\n' % (
            short, statistics.median(r), percentile(r, 10), percentile(r, 25),
            percentile(r, 75), percentile(r, 90)))
with open(os.path.join(data, "cost.dat"), "w") as f:
    f.write("# label own-cost-median q1 q3 ratio-to-floor (plain measure)\n")
    for key, _, short in PLAIN:
        if key == "true":
            continue
        f.write('"%s" %f %f %f %f\n' % (
            short, plain_median[key], percentile(plain_own[key], 25),
            percentile(plain_own[key], 75), plain_ratio(key)))
write_cache_chart(cache)
with open(os.path.join(data, "micro.dat"), "w") as f:
    for family, _, _, short in FAMILIES:
        points = [(n, ms) for fam, n, ms in chart if fam == family]
        if not points:
            continue
        f.write('"%s"\n' % short)
        smallest_n, smallest_ms = points[0]
        for n, ms in points:
            f.write("%f %f\n" % (n / smallest_n, ms / smallest_ms))
        f.write("\n\n")
