#!/usr/bin/env python3
"""The start + stop pair of the command line, as whole processes, with no app running.

    bench/timer/timer_pair.py BUILD_DIR [--years 1 5 10] [--rounds 21] [--work DIR] [--program PATH]
                              [--engine-pair]

For each history size, `quorva timer start --tag X` then `quorva timer stop-all` on a data folder of
that many years (written once by timer_history and kept in --work), and, when Timewarrior is
installed (apt-get install timewarrior), `timew start <one second ago> X` then `timew stop` on the
same intervals.
With --engine-pair, also `engine_pair start` then `engine_pair stop` on a copy of the current
month: the same file work done by the engine alone, in a process with no Qt.
Runs are interleaved round by round over every size and both programs; the first round warms the
caches and is not counted. Prints the median wall time of each pair and the ratios.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time


def pair_seconds(commands, env):
    # Every pair begins in a second of its own (the wait is not timed). Timewarrior keeps whole
    # seconds and refuses to stop an interval in the second it began, so its timer is started one
    # second back, which the previous pair on that database (several seconds ago) cannot overlap.
    time.sleep(1 - time.time() % 1)
    one_second_ago = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(time.time() - 1))
    commands = [[one_second_ago if part == "{one second ago}" else part for part in command] for command in commands]
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    for command in commands:
        done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} failed: {done.stderr.decode(errors='replace')}")
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - used.ru_utime) + (after.ru_stime - used.ru_stime)
    return wall, cpu


def other_name(path):
    # Another build's program is usually also called quorva: its rows must not merge with this one's.
    name = os.path.basename(path)
    return path if name == "quorva" else name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--years", type=int, nargs="+", default=[1, 5, 10])
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--work", default="/tmp/quorva-timer-bench")
    parser.add_argument("--program", help="another quorva program to time instead of BUILD_DIR's")
    parser.add_argument("--also", action="append", default=[], metavar="PATH",
                        help="a further quorva program (an older build, say) timed in the same rounds")
    parser.add_argument("--engine-pair", action="store_true",
                        help="also time the engine alone doing the pair's file work")
    args = parser.parse_args()

    quorva = args.program or os.path.join(args.build_dir, "bin", "quorva")
    if not os.path.exists(quorva):
        quorva = os.path.join(args.build_dir, "src", "app", "quorva")
    history = os.path.join(args.build_dir, "bin", "timer_history")
    if not os.path.exists(history):
        history = os.path.join(args.build_dir, "bench", "timer", "timer_history")
    timew = shutil.which("timew")
    engine_pair = os.path.join(args.build_dir, "bin", "engine_pair")

    cases = []
    for years in args.years:
        home = os.path.join(args.work, f"{years}y", "home")
        database = os.path.join(args.work, f"{years}y", "timewarrior")
        folder = os.path.join(home, "Documents", "Quorva")
        if not os.path.isdir(folder):
            subprocess.run([history, str(years), folder, database], check=True)
        # A home of its own: the data folder, the settings and the cache folder all live under it.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
        cases.append((f"quorva {years}y", [[quorva, "timer", "start", "--tag", "X"], [quorva, "timer", "stop-all"]], env))
        for other in args.also:
            name = other_name(other)
            cases.append((f"{name} {years}y", [[other, "timer", "start", "--tag", "X"], [other, "timer", "stop-all"]], env))
        if args.engine_pair:
            month = time.strftime("records/%Y/%m.automerge")
            copy = os.path.join(args.work, f"{years}y", "engine-pair", "month.automerge")
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copyfile(os.path.join(folder, month), copy)
            cases.append((f"engine-pair {years}y", [[engine_pair, "start", copy], [engine_pair, "stop", copy]], env))
        if timew:
            timew_env = dict(env, TIMEWARRIORDB=database)
            cases.append((f"timew {years}y", [[timew, "start", "{one second ago}", "X"], [timew, "stop"]], timew_env))

    times = {name: [] for name, _, _ in cases}
    cpu_times = {name: [] for name, _, _ in cases}
    for round_index in range(args.rounds + 1):
        for name, commands, env in cases:
            wall, cpu = pair_seconds(commands, env)
            if round_index > 0:
                times[name].append(wall)
                cpu_times[name].append(cpu)

    # Wall time is what a user waits for; the processor time (user + system) of both processes is
    # less disturbed by other work on a shared machine.
    medians = {name: statistics.median(values) for name, values in times.items()}
    cpu_medians = {name: statistics.median(values) for name, values in cpu_times.items()}
    print(f"{'pair':<24}{'median ms':>10}{'min ms':>9}{'max ms':>9}{'cpu median ms':>15}")
    for name, values in times.items():
        print(f"{name:<24}{medians[name] * 1000:>10.1f}{min(values) * 1000:>9.1f}{max(values) * 1000:>9.1f}"
              f"{cpu_medians[name] * 1000:>15.1f}")
    for label, table in (("wall", medians), ("cpu", cpu_medians)):
        if timew:
            for years in args.years:
                print(f"{label} {years}y: quorva / timew = {table[f'quorva {years}y'] / table[f'timew {years}y']:.2f}")
        first = table[f"quorva {args.years[0]}y"]
        for years in args.years[1:]:
            print(f"{label} quorva {years}y / {args.years[0]}y = {table[f'quorva {years}y'] / first:.2f}")
        if args.engine_pair:
            for years in args.years:
                print(f"{label} {years}y: engine-pair / quorva = "
                      f"{table[f'engine-pair {years}y'] / table[f'quorva {years}y']:.2f}")
                if timew:
                    print(f"{label} {years}y: engine-pair / timew = "
                          f"{table[f'engine-pair {years}y'] / table[f'timew {years}y']:.2f}")
        for other in args.also:
            name = other_name(other)
            for years in args.years:
                print(f"{label} {years}y: {name} / quorva = {table[f'{name} {years}y'] / table[f'quorva {years}y']:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
