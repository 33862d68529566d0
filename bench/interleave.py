#!/usr/bin/env python3
"""Times commands strictly interleaved: every round runs each command once,
in an order shuffled per round, so that slow phases of a noisy machine fall
on all of them alike and every round gives one pair (one ratio) per command
against any other. Writes one JSON file that report.py reads.

Usage: interleave.py OUT.json ROUNDS WARMUP [--seed N]
                     [--before LABEL=SHELL_COMMAND]... LABEL=COMMAND...

COMMAND is split like a shell line (shlex); leading NAME=VALUE words set
the environment of that command only, as `env` would, without starting one
more program. Standard input, output and error go to /dev/null: only the
launch is measured, not a terminal.

--before LABEL=SHELL_COMMAND runs SHELL_COMMAND (through bash, untimed)
  before each run of LABEL, warm-up included: for example removing a cache
  so that every run of LABEL is a first launch.

Nothing a run leaves behind runs beside the next one: this process is the
subreaper of everything it starts, so a background process that a command
detaches (a Java 24+ recording launch leaves one that creates the cache)
stays its descendant, and before every run all of its remaining
descendants are ended (SIGKILL, by process id) and reaped.

The JSON holds, per label, the wall-clock seconds of each round (index i is
round i for every label: the pairs), the processor seconds (user + system)
and the minor page faults of the process and the children it waited for
(wait4's account; an exec'd program counts as the same process), and how
many processes left behind by its runs had to be ended.
"""

import ctypes
import json
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def parse_command(text):
    words = shlex.split(text)
    environment = dict(os.environ)
    while words and re.match(r"[A-Za-z_][A-Za-z0-9_]*=", words[0]):
        name, value = words.pop(0).split("=", 1)
        environment[name] = value
    if not words:
        raise SystemExit("interleave.py: no program in '%s'" % text)
    return words, environment


def labelled(text):
    label, separator, rest = text.partition("=")
    if not separator or not label or not rest:
        raise SystemExit("interleave.py: expected LABEL=..., got '%s'" % text)
    return label, rest


def children(pid):
    """Process ids of the children of `pid`, from the kernel's list of
    each of its threads' children; None where the kernel keeps no list."""
    found = set()
    try:
        threads = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return found  # gone meanwhile
    for thread in threads:
        try:
            with open("/proc/%d/task/%s/children" % (pid, thread)) as f:
                found.update(int(child) for child in f.read().split())
        except FileNotFoundError:
            if pid == os.getpid():
                return None
        except OSError:
            pass
    return found


def all_parents():
    """{pid: parent pid} of every process, from /proc/PID/stat."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass  # gone meanwhile
    return parents


def zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True  # gone


def descendants():
    """Process ids of this process's living descendants (zombies left out:
    they only wait to be reaped). The kernel's children lists are cheap to
    read; without them, every process's parent is read."""
    found = set()
    frontier = {os.getpid()}
    if children(os.getpid()) is None:
        parents = all_parents()
        while frontier:
            frontier = {pid for pid, parent in parents.items()
                        if parent in frontier and pid not in found}
            found |= frontier
    else:
        while frontier:
            frontier = set().union(*(children(pid) or set() for pid in frontier))
            frontier -= found
            found |= frontier
    return {pid for pid in found if not zombie(pid)}


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def stop_leftovers():
    """Ends every remaining descendant; returns how many there were."""
    ended = set()
    deadline = time.monotonic() + 30
    while True:
        reap()
        remaining = descendants()
        if not remaining:
            return len(ended)
        if time.monotonic() > deadline:
            raise SystemExit("interleave.py: processes would not end: %s"
                             % sorted(remaining))
        for pid in remaining:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        ended |= remaining
        time.sleep(0.005)


def run_once(words, environment, null):
    """Wall-clock seconds, processor seconds and minor page faults of one
    run; exits on a failure."""
    start = time.perf_counter()
    pid = os.posix_spawn(words[0], words, environment,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 0),
                                       (os.POSIX_SPAWN_DUP2, null, 1),
                                       (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("interleave.py: '%s' ended with status %d" % (
            " ".join(words), os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_minflt


def main():
    arguments = sys.argv[1:]
    if len(arguments) < 4:
        raise SystemExit(__doc__)
    out, rounds, warmup = arguments[0], int(arguments[1]), int(arguments[2])
    arguments = arguments[3:]
    seed = 1
    before = {}
    commands = []
    while arguments:
        argument = arguments.pop(0)
        if argument == "--seed":
            seed = int(arguments.pop(0))
        elif argument == "--before":
            label, command = labelled(arguments.pop(0))
            before[label] = command
        else:
            label, command = labelled(argument)
            commands.append((label, command) + parse_command(command))
    labels = [label for label, *_ in commands]
    if len(set(labels)) != len(labels) or set(before) - set(labels):
        raise SystemExit("interleave.py: labels must be unique and known")

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise SystemExit("interleave.py: cannot become a subreaper: %s"
                         % os.strerror(ctypes.get_errno()))
    order = random.Random(seed)
    null = os.open(os.devnull, os.O_RDWR)
    wall = {label: [] for label in labels}
    cpu = {label: [] for label in labels}
    faults = {label: [] for label in labels}
    left_behind = {label: 0 for label in labels}
    previous = None
    for round_number in range(-warmup, rounds):
        shuffled = list(commands)
        order.shuffle(shuffled)
        for label, _, words, environment in shuffled:
            ended = stop_leftovers()
            if previous:
                left_behind[previous] += ended
            if label in before:
                subprocess.run(["bash", "-c", before[label]], check=True)
            seconds, processor, minor = run_once(words, environment, null)
            previous = label
            if round_number >= 0:
                wall[label].append(seconds)
                cpu[label].append(processor)
                faults[label].append(minor)
    left_behind[previous] += stop_leftovers()
    with open(out, "w") as f:
        json.dump({"commands": {label: command for label, command, *_ in commands},
                   "rounds": rounds, "warmup": warmup, "wall": wall, "cpu": cpu,
                   "faults": faults, "left_behind": left_behind}, f, indent=1)


if __name__ == "__main__":
    main()
