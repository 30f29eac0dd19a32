#!/usr/bin/env python3
"""The start + stop pair of the command line, as whole processes, with the app running and closed.

    bench/timer/timer_pair.py BUILD_DIR [--years 1 5 10] [--rounds 21] [--work DIR]
                              [--modes closed running] [--also PATH ...] [--baseline BUILD_DIR]
                              [--engine-pair]

For each history size, `quorva timer start --tag X` then `quorva timer stop-all` on a data folder of
that many years (written once by timer_history and kept in --work):
  closed   no app runs: the launcher finds no listener and hands each command to the Qt program,
           which works on the data folder;
  running  the app runs on its own copy of that folder (offscreen, started once per size before the
           rounds), and the launcher sends each command to it over the socket.
With --baseline, another build (an older commit, say) is timed in the same rounds as a whole: its
own `quorva` on the same history when closed, and its own app, on a copy of its own, when running.
`quorva --version` is timed too: a launcher process that does nothing else, the floor of any command.
With --engine-pair, also `engine_pair start` then `engine_pair stop` on a copy of the current
month: the same file work done by the engine alone, in a process with no Qt.
Runs are interleaved round by round over every case; the first round warms the caches and is not
counted. Prints the median, minimum and maximum wall time of each pair and the median processor
time (user + system) of the processes it started, which excludes the app's own work.
"""

import argparse
import os
import pwd
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time


def pair_seconds(commands, env):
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


def private_folder(path):
    os.makedirs(path, exist_ok=True)
    os.chmod(path, 0o700)
    return path


def wait_for_socket(path, app, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if app.poll() is not None:
            sys.exit(f"the app ended with status {app.returncode} before it listened")
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                probe.connect(path)
                return
        except OSError:
            time.sleep(0.1)
    sys.exit(f"the app did not listen on {path} within {seconds} s")


def start_app(quorva, root, folder, suffix, apps, base_env):
    """Starts `quorva` as the app on a copy of the history of its own; gives the environment of its
    clients."""
    app_home = os.path.join(root, "app-home" + suffix)
    app_folder = os.path.join(root, "app-data" + suffix)
    if not os.path.isdir(app_folder):
        shutil.copytree(folder, app_folder)
    run = private_folder(os.path.join(root, "run-app" + suffix))
    os.makedirs(app_home, exist_ok=True)
    env = dict(base_env, HOME=app_home, XDG_RUNTIME_DIR=run)
    app = subprocess.Popen([quorva, f"--test-storage={app_folder}"],
                           env=dict(env, QT_QPA_PLATFORM="offscreen"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           start_new_session=True)
    apps.append(app)
    wait_for_socket(os.path.join(run, "quorva-intents"), app)
    return env


class EarlierPathFile:
    """Builds from before the path file moved under XDG_DATA_HOME write it into the home the password
    database names, whatever HOME says. A baseline run puts that place back as it found it."""

    def __init__(self):
        home = pwd.getpwuid(os.getuid()).pw_dir
        self.top = os.path.join(home, "Library")
        self.folder = os.path.join(self.top, "Application Support", "quorva")
        self.saved = os.path.join(os.path.dirname(self.folder), ".quorva-before-baseline")
        self.existed = os.path.lexists(self.top)
        if os.path.isdir(self.folder):
            shutil.copytree(self.folder, self.saved, symlinks=True)

    def restore(self):
        if not self.existed:
            shutil.rmtree(self.top, ignore_errors=True)
            return
        shutil.rmtree(self.folder, ignore_errors=True)
        if os.path.isdir(self.saved):
            os.rename(self.saved, self.folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--years", type=int, nargs="+", default=[1, 5, 10])
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--work", default="/tmp/quorva-timer-bench")
    parser.add_argument("--modes", nargs="+", choices=["closed", "running"], default=["closed", "running"])
    parser.add_argument("--also", action="append", default=[], metavar="PATH",
                        help="a further quorva program (another build, or the Qt program alone) timed "
                             "in the same rounds")
    parser.add_argument("--baseline", metavar="BUILD_DIR",
                        help="another build timed in the same rounds, with its own app when running")
    parser.add_argument("--engine-pair", action="store_true",
                        help="also time the engine alone doing the pair's file work")
    args = parser.parse_args()

    quorva = os.path.join(args.build_dir, "bin", "quorva")
    history = os.path.join(args.build_dir, "bin", "timer_history")
    engine_pair = os.path.join(args.build_dir, "bin", "engine_pair")
    baseline = os.path.join(args.baseline, "bin", "quorva") if args.baseline else None
    base_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}

    cases = []
    apps = []
    earlier_path_file = EarlierPathFile() if baseline else None
    try:
        for years in args.years:
            root = os.path.join(args.work, f"{years}y")
            home = os.path.join(root, "home")
            folder = os.path.join(home, "Documents", "Quorva")
            if not os.path.isdir(folder):
                subprocess.run([history, str(years), folder], check=True)
            if "closed" in args.modes:
                # A home of its own: the data folder, the settings and the cache folder all live under
                # it; the runtime folder has no socket in it.
                env = dict(base_env, HOME=home, XDG_RUNTIME_DIR=private_folder(os.path.join(root, "run-closed")))
                pair = [["timer", "start", "--tag", "X"], ["timer", "stop-all"]]
                cases.append((f"closed {years}y", [[quorva] + c for c in pair], env))
                for other in args.also:
                    cases.append((f"closed {years}y {other_name(other)}", [[other] + c for c in pair], env))
                if baseline:
                    # A home of its own as well: the two builds must not share their caches.
                    other_home = os.path.join(root, "home-baseline")
                    if not os.path.isdir(other_home):
                        shutil.copytree(home, other_home)
                    other_env = dict(env, HOME=other_home)
                    cases.append((f"closed {years}y baseline", [[baseline] + c for c in pair], other_env))
            if "running" in args.modes:
                env = start_app(quorva, root, folder, "", apps, base_env)
                pair = [["timer", "start", "--tag", "X"], ["timer", "stop-all"]]
                cases.append((f"running {years}y", [[quorva] + c for c in pair], env))
                for other in args.also:
                    cases.append((f"running {years}y {other_name(other)}", [[other] + c for c in pair], env))
                if baseline:
                    env = start_app(baseline, root, folder, "-baseline", apps, base_env)
                    cases.append((f"running {years}y baseline", [[baseline] + c for c in pair], env))
            if args.engine_pair:
                month = time.strftime("records/%Y/%m.automerge")
                copy = os.path.join(root, "engine-pair", "month.automerge")
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copyfile(os.path.join(folder, month), copy)
                cases.append((f"engine-pair {years}y",
                              [[engine_pair, "start", copy], [engine_pair, "stop", copy]], base_env))
        cases.append(("launcher --version", [[quorva, "--version"]], base_env))

        times = {name: [] for name, _, _ in cases}
        cpu_times = {name: [] for name, _, _ in cases}
        for round_index in range(args.rounds + 1):
            for name, commands, env in cases:
                wall, cpu = pair_seconds(commands, env)
                if round_index > 0:
                    times[name].append(wall)
                    cpu_times[name].append(cpu)
    finally:
        for app in apps:
            os.killpg(app.pid, signal.SIGTERM)
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(app.pid, signal.SIGKILL)
        if earlier_path_file:
            earlier_path_file.restore()

    # Wall time is what a user waits for; the processor time of the processes started here is less
    # disturbed by other work on a shared machine.
    medians = {name: statistics.median(values) for name, values in times.items()}
    cpu_medians = {name: statistics.median(values) for name, values in cpu_times.items()}
    print(f"{'case (start + stop-all)':<34}{'median ms':>10}{'min ms':>9}{'max ms':>9}{'cpu median ms':>15}")
    for name, values in times.items():
        print(f"{name:<34}{medians[name] * 1000:>10.1f}{min(values) * 1000:>9.1f}{max(values) * 1000:>9.1f}"
              f"{cpu_medians[name] * 1000:>15.1f}")
    if baseline:
        for name in medians:
            if name.endswith(" baseline"):
                own = name[: -len(" baseline")]
                print(f"wall {own} / baseline = {medians[own] / medians[name]:.2f}"
                      f"   cpu {cpu_medians[own] * 1000:.1f} / {cpu_medians[name] * 1000:.1f} ms")
    if "closed" in args.modes and len(args.years) > 1:
        first = medians[f"closed {args.years[0]}y"]
        for years in args.years[1:]:
            print(f"wall closed {years}y / {args.years[0]}y = {medians[f'closed {years}y'] / first:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
