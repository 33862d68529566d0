#!/usr/bin/env python3
"""Times commands strictly interleaved: every round runs each command once,
in an order shuffled per round, so that slow phases of a noisy machine fall
on all of them alike and every round gives one pair (one ratio) per command
against any other. Writes one JSON file that report.py reads.

Usage: interleave.py OUT.json ROUNDS WARMUP [--seed N] [--stop-creators DIR]
                     [--before LABEL=SHELL_COMMAND]... LABEL=COMMAND...

COMMAND is split like a shell line (shlex); leading NAME=VALUE words set
the environment of that command only, as `env` would, without starting one
more program. Standard input, output and error go to /dev/null: only the
launch is measured, not a terminal.

--before LABEL=SHELL_COMMAND runs SHELL_COMMAND (through bash, untimed)
  before each run of LABEL, warm-up included: for example removing a cache
  so that every run of LABEL is a first launch.
--stop-creators DIR ends, before every run, the background Java processes
  that create an ahead-of-time cache (-XX:AOTMode=create) under DIR, and the
  launcher processes waiting for them, so that none of them takes processor
  time from the run being timed. Only processes whose command line names
  DIR are touched, by their process id.

The JSON holds, per label, the wall-clock seconds of each round (index i is
round i for every label: the pairs), the processor seconds (user + system)
and the minor page faults of the process and the children it waited for
(wait4's account; an exec'd program counts as the same process).
"""

import json
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import time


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


def creators(directory):
    """Process ids of cache creators under `directory` and of their parents
    when those are not this process: [(pid, parent pid)]."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                arguments = f.read().split(b"\0")
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile
        if (b"-XX:AOTMode=create" in arguments and
                any(directory.encode() in argument for argument in arguments)):
            found.append((int(entry), parent))
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def stop_creators(directory):
    """Kills the creators under `directory` and waits until they and the
    launcher processes that waited for them (which then clean up and exit)
    are gone."""
    waiting = []
    for pid, parent in creators(directory):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        waiting += [pid, parent] if parent not in (1, os.getpid()) else [pid]
    deadline = time.monotonic() + 30
    while any(alive(pid) for pid in waiting):
        if time.monotonic() > deadline:
            raise SystemExit("interleave.py: cache creators did not end: %s"
                             % waiting)
        time.sleep(0.01)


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
    creator_directories = []
    commands = []
    while arguments:
        argument = arguments.pop(0)
        if argument == "--seed":
            seed = int(arguments.pop(0))
        elif argument == "--stop-creators":
            creator_directories.append(arguments.pop(0))
        elif argument == "--before":
            label, command = labelled(arguments.pop(0))
            before[label] = command
        else:
            label, command = labelled(argument)
            commands.append((label, command) + parse_command(command))
    labels = [label for label, *_ in commands]
    if len(set(labels)) != len(labels) or set(before) - set(labels):
        raise SystemExit("interleave.py: labels must be unique and known")

    order = random.Random(seed)
    null = os.open(os.devnull, os.O_RDWR)
    wall = {label: [] for label in labels}
    cpu = {label: [] for label in labels}
    faults = {label: [] for label in labels}
    for round_number in range(-warmup, rounds):
        shuffled = list(commands)
        order.shuffle(shuffled)
        for label, _, words, environment in shuffled:
            for directory in creator_directories:
                stop_creators(directory)
            if label in before:
                subprocess.run(["bash", "-c", before[label]], check=True)
            seconds, processor, minor = run_once(words, environment, null)
            if round_number >= 0:
                wall[label].append(seconds)
                cpu[label].append(processor)
                faults[label].append(minor)
    for directory in creator_directories:
        stop_creators(directory)
    with open(out, "w") as f:
        json.dump({"commands": {label: command for label, command, *_ in commands},
                   "rounds": rounds, "wall": wall, "cpu": cpu,
                   "faults": faults}, f, indent=1)


if __name__ == "__main__":
    main()
