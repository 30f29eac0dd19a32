#!/usr/bin/env python3
"""The application as a user meets it: whole processes on a virtual display (Xvfb) whose OpenGL is
Mesa's software rasteriser, each on a home, runtime and data folder of its own.

    bench/app/window_process.py BUILD_DIR start [--years 0 5 10] [--rounds 11]
    bench/app/window_process.py BUILD_DIR idle  [--timers 1 20] [--seconds 60] [--rounds 3] [--baseline BUILD_DIR]
    bench/app/window_process.py BUILD_DIR frame [--years 0 5 10] [--rounds 11]
    bench/app/window_process.py BUILD_DIR quit  [--years 0 5] [--rounds 11]
    bench/app/window_process.py BUILD_DIR quit  --use-minutes 3 [--years 2] [--rounds 20]

start: from the program's start to its first frame on screen, for the application over histories of
each size and for a bare Qt Quick Controls window (bin/bare_window, drawn by the scene graph back end
the application would choose on the same display), in interleaved rounds (the first
round warms the caches and is not counted); also the application's resident memory once its first
frame is drawn and its data loaded. Goal: at most 1.3 times the bare window's time at any size.

idle: once the work that starting the timers sets off is done (how long that took is printed with
each round), the CPU time the application uses per minute while it shows a five-year history with 1 or 20
running timers (or any count given, 0 too), then while its window is hidden (unmapped, as closing it
to the tray does), how often its threads were woken meanwhile (context switches a minute), and how
much its resident memory grew. Goals: at most 0.1 s a minute with one timer shown, 0.3 s with
twenty, 0.05 s hidden, no growth. The programs log no frames here (a line written for each frame
costs more than drawing a running duration): a window is known to be up once it is mapped. With
--baseline, the other build runs at the same time on a display of its own, over the same minutes,
and each round prints both and their ratio. Beside them, on a display of its own too, runs the
yardstick: a bare Qt Quick Controls window whose one label moves on every second
(bin/bare_window --ticking, on the software scene graph as the application chooses here), whose
CPU time over the same minute says what one frame a second costs on this machine under this load.

frame: the in-process first frame with data (bin/main_window_bench's BM_FirstFrameWithData, offscreen,
software renderer) over histories of each size, in interleaved rounds, wall and CPU time (the whole
process's); the ratio to the empty folder is the median of each round's. Goal: at 10 years at most
1.2 times the empty folder's.

quit: from Ctrl+Q pressed in the main window to the end of the process, for the application as the
user runs it (its data folder chosen in its settings, no --test-storage, so the tray plug-in is
loaded too) over histories of each size, with --quit-timers timers running (1 unless told) and
nothing left to save, in interleaved rounds (the first is not counted). Goal: at most 0.3 s.
With --use-minutes N, each quit comes after N minutes of use, as a user quits at the end of a while
of work: the user goes to another window (a bare window beside it) and back every
--use-interval seconds, each return making the window active again (which checks the folder,
reloads the data and runs the update check), and at the end comes back to the window and presses
Ctrl+Q at once, with nothing left to save. Prints the median and the maximum of the rounds, all of
them counted. Goal: every quit at most 0.3 s.

Histories are written once by bin/timer_history (ten records a day, about 18,000 in five years, up
to yesterday) into --work and kept. QT_QUICK_BACKEND in the environment reaches the programs, so the
same build can be timed with another scene graph back end. Prints medians.
"""

import argparse
import calendar
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def is_frame_line(line):
    # The software and basic loops log "Frame rendered with ..."; the threaded loop logs "frame rendered
    # in ..." once per frame it renders, the first of them before anything is swapped to the screen.
    return "Frame rendered" in line or ("frame rendered in" in line and "swap=0" not in line)

PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


class Display:
    """An Xvfb server of its own, with GLX (Mesa's llvmpipe)."""

    def __init__(self):
        self.number = 90 + os.getpid() % 100
        while os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            self.number += 1
        self.process = subprocess.Popen(["Xvfb", f":{self.number}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                                         "+extension", "GLX"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            if time.time() > deadline or self.process.poll() is not None:
                sys.exit("Xvfb did not start")
            time.sleep(0.05)

    def close(self):
        self.process.terminate()
        self.process.wait()


def isolated_environment(root, display, log_frames=True):
    env = dict(os.environ)
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
        path = os.path.join(root, name.lower())
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    env["DISPLAY"] = f":{display.number}"
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    env["QT_LOGGING_RULES"] = ("qt.scenegraph.time.renderloop.debug=true;" if log_frames else "") + \
        "dev.quorva.app.*.info=false"
    return env


def history_folder(build_dir, work, years):
    folder = os.path.join(work, f"{years}y-daily", "Quorva")
    if years == 0 and os.path.isdir(folder) and os.listdir(folder):
        # The empty history stays empty, whatever a run left in it.
        shutil.rmtree(folder)
    if not os.path.isdir(folder):
        os.makedirs(folder)
        if years > 0:
            today = datetime.date.today()
            days = calendar.monthrange(today.year, today.month)[1]
            subprocess.run([os.path.join(build_dir, "bin", "timer_history"), str(years), folder, str(10 * days)],
                           check=True)
    return folder


def cpu_seconds(pid):
    """CPU time of the threads the process has now, to the nanosecond (the process's own total in
    /proc/PID/stat counts in hundredths, too coarse for a fifth of a second a minute); a thread that
    ended meanwhile takes its time with it, which the idle program's threads do not do."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


def wakeups(pid):
    """Context switches of every thread of the process so far: each time one of them was woken."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def resident_mb(pid):
    with open(f"/proc/{pid}/statm") as statm:
        return int(statm.read().split()[1]) * PAGE_KB / 1024


class Program:
    """A started program whose standard error is read for the scene graph's frame lines."""

    def __init__(self, command, env):
        self.started = time.perf_counter()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.frames = 0

    def wait_for_window(self, env, timeout=60):
        """For a program that logs no frames: waits until one of its windows is mapped."""
        deadline = time.time() + timeout
        while not window_ids(env, self.process.pid):
            if self.process.poll() is not None:
                sys.exit("the program ended before its window showed")
            if time.time() > deadline:
                sys.exit("no window within a minute")
            time.sleep(0.1)

    def wait_for_frames(self, count, timeout=60):
        deadline = time.time() + timeout
        while self.frames < count:
            line = self.process.stderr.readline()
            if not line:
                sys.exit(f"the program ended before its frame {count}")
            if is_frame_line(line):
                self.frames += 1
            if time.time() > deadline:
                sys.exit("no frame within a minute")
        return time.perf_counter() - self.started

    def drain(self):
        # Keeps the pipe from filling while the program runs on.
        import threading
        threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def app_command(build_dir, folder):
    return [os.path.join(build_dir, "libexec", "quorva", "quorva-app"), f"--test-storage={folder}"]


def run_start(args, display):
    work = args.work
    cases = [("bare window", None)] + [(f"Quorva {years} years", years) for years in args.years]
    times = {name: [] for name, _ in cases}
    memory = {name: [] for name, _ in cases}
    for round_number in range(args.rounds + 1):
        for name, years in cases:
            with tempfile.TemporaryDirectory() as root:
                env = isolated_environment(root, display)
                if years is None:
                    command = [os.path.join(args.build_dir, "bin", "bare_window")]
                else:
                    command = app_command(args.build_dir, history_folder(args.build_dir, work, years))
                program = Program(command, env)
                seconds = program.wait_for_frames(1)
                program.drain()
                # The data are loaded and drawn within a second or two; memory is read then.
                time.sleep(3)
                megabytes = resident_mb(program.process.pid)
                program.stop()
            if round_number > 0:
                times[name].append(seconds)
                memory[name].append(megabytes)
    bare = statistics.median(times["bare window"])
    print(f"{'start to first frame':34} {'median s':>9} {'x bare':>7} {'RSS MB':>7}")
    for name, _ in cases:
        median = statistics.median(times[name])
        print(f"{name:34} {median:9.3f} {median / bare:7.2f} {statistics.median(memory[name]):7.0f}")


def start_timers(build_dir, env, count):
    for _ in range(count):
        subprocess.run([os.path.join(build_dir, "bin", "quorva"), "timer", "start"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def window_ids(env, pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env, capture_output=True,
                           text=True)
    return found.stdout.split()


def settle(pid, limit=120):
    """Waits until the program has done with what starting the timers set off (each start reloads its
    data): three seconds in a row using under 10 ms of CPU a second. Returns the seconds waited."""
    started = time.time()
    quiet = 0
    used = cpu_seconds(pid)
    while quiet < 3 and time.time() - started < limit:
        time.sleep(1)
        now = cpu_seconds(pid)
        quiet = quiet + 1 if now - used < 0.01 + 1e-9 else 0
        used = now
    return time.time() - started


class IdleRun:
    """One build's program with its timers started, measured shown and then hidden."""

    def __init__(self, build_dir, folder_template, root, display, timers):
        folder = os.path.join(root, "Quorva")
        shutil.copytree(folder_template, folder)
        self.build_dir = build_dir
        self.env = isolated_environment(root, display, log_frames=False)
        self.program = Program(app_command(build_dir, folder), self.env)
        self.pid = self.program.process.pid
        self.timers = timers

    def start(self):
        self.program.wait_for_window(self.env)
        self.program.drain()

    def start_timers(self):
        start_timers(self.build_dir, self.env, self.timers)

    def mark(self):
        self.marked = cpu_seconds(self.pid), wakeups(self.pid)

    def since_mark(self, seconds):
        """CPU seconds and wake-ups a minute since mark()."""
        used, woken = self.marked
        return (cpu_seconds(self.pid) - used) * 60 / seconds, (wakeups(self.pid) - woken) * 60 / seconds

    def hide(self):
        for window in window_ids(self.env, self.pid):
            subprocess.run(["xdotool", "windowunmap", window], env=self.env, check=True)


def run_idle(args, displays):
    folder_template = history_folder(args.build_dir, args.work, 5)
    builds = [args.build_dir] + ([args.baseline] if args.baseline else [])
    rows = []
    bare_shown = []
    for timers in args.timers:
        results = {build: {"shown": [], "hidden": [], "growth": [], "shown_wakes": [], "hidden_wakes": []}
                   for build in builds}
        ratios = []
        for _ in range(args.rounds):
            roots = [tempfile.TemporaryDirectory() for _ in builds]
            runs = [IdleRun(build, folder_template, root.name, display, timers)
                    for build, root, display in zip(builds, roots, displays)]
            bare_root = tempfile.TemporaryDirectory()
            bare_env = isolated_environment(bare_root.name, displays[-1], log_frames=False)
            bare_env.setdefault("QT_QUICK_BACKEND", "software")
            bare = Program([os.path.join(args.build_dir, "bin", "bare_window"), "--ticking"], bare_env)
            try:
                bare.wait_for_window(bare_env)
                bare.drain()
                for run in runs:
                    run.start()
                time.sleep(3)
                for run in runs:
                    run.start_timers()
                settled = [settle(run.pid) for run in runs]
                memory_before = [resident_mb(run.pid) for run in runs]
                for run in runs:
                    run.mark()
                bare_used = cpu_seconds(bare.process.pid)
                time.sleep(args.seconds)
                shown = [run.since_mark(args.seconds) for run in runs]
                bare_shown.append((cpu_seconds(bare.process.pid) - bare_used) * 60 / args.seconds)
                bare.stop()
                for run in runs:
                    run.hide()
                time.sleep(2)
                for run in runs:
                    run.mark()
                time.sleep(args.seconds)
                hidden = [run.since_mark(args.seconds) for run in runs]
                growth = [resident_mb(run.pid) - before for run, before in zip(runs, memory_before)]
            finally:
                bare.stop()
                for run in runs:
                    run.program.stop()
                for root in roots + [bare_root]:
                    root.cleanup()
            for index, build in enumerate(builds):
                result = results[build]
                result["shown"].append(shown[index][0])
                result["shown_wakes"].append(shown[index][1])
                result["hidden"].append(hidden[index][0])
                result["hidden_wakes"].append(hidden[index][1])
                result["growth"].append(growth[index])
                # Every round, so that a stray one shows beside the medians.
                print(f"round: {'baseline' if index else 'build':8} {timers} timers, settled after {settled[index]:.0f} s, "
                      f"CPU s/min shown {shown[index][0]:.3f} hidden {hidden[index][0]:.3f}, "
                      f"wakes/min shown {shown[index][1]:.0f} hidden {hidden[index][1]:.0f}, "
                      f"RSS growth {growth[index]:.1f} MB; bare ticking window {bare_shown[-1]:.3f}", file=sys.stderr)
            if args.baseline and shown[1][0] > 0:
                ratios.append(shown[0][0] / shown[1][0])
        for index, build in enumerate(builds):
            result = results[build]
            rows.append(("baseline" if index else "build", timers, statistics.median(result["shown"]),
                         statistics.median(result["hidden"]), statistics.median(result["growth"]),
                         statistics.median(result["shown_wakes"]), statistics.median(result["hidden_wakes"])))
        if ratios:
            print(f"{timers} timers: shown CPU, build / baseline, median of the rounds' ratios: "
                  f"{statistics.median(ratios):.2f}", file=sys.stderr)
    bare = statistics.median(bare_shown)
    print(f"{'':8} {'running timers':>14} {'CPU s/min shown':>16} {'x bare':>7} {'CPU s/min hidden':>17} "
          f"{'RSS growth MB':>14} {'wakes/min shown':>16} {'wakes/min hidden':>17}")
    for name, timers, shown, hidden, growth, shown_wakes, hidden_wakes in rows:
        print(f"{name:8} {timers:14d} {shown:16.3f} {shown / bare if bare else float('nan'):7.2f} {hidden:17.3f} "
              f"{growth:14.1f} {shown_wakes:16.0f} {hidden_wakes:17.0f}")
    print(f"{'bare ticking window':23} {bare:16.3f}")


def run_frame(args):
    import json
    folders = {years: history_folder(args.build_dir, args.work, years) for years in args.years}
    real = {years: [] for years in args.years}
    cpu = {years: [] for years in args.years}
    ratios = {years: [] for years in args.years}
    # Interleaved rounds, each size in turn, so that a change in the machine's load reaches all sizes alike.
    for _ in range(args.rounds):
        for years in args.years:
            env = dict(os.environ, QUORVA_BENCH_FOLDER=folders[years])
            done = subprocess.run([os.path.join(args.build_dir, "bin", "main_window_bench"),
                                   "--benchmark_filter=FirstFrameWithData", "--benchmark_format=json"],
                                  env=env, capture_output=True, text=True, check=True)
            run = [run for run in json.loads(done.stdout)["benchmarks"] if run.get("run_type") == "iteration"][0]
            real[years].append(run["real_time"])
            cpu[years].append(run["cpu_time"])
        if args.years[0] == 0:
            for years in args.years:
                ratios[years].append(real[years][-1] / real[0][-1])
    print(f"{'years':>5} {'first frame ms':>15} {'CPU ms':>7} {'x empty':>8}")
    for years in args.years:
        ratio = statistics.median(ratios[years]) if ratios[years] else float("nan")
        print(f"{years:5d} {statistics.median(real[years]):15.1f} {statistics.median(cpu[years]):7.1f} {ratio:8.2f}")


def use_for(env, window, other, minutes, interval):
    """Goes to the other window and back to the application's every `interval` seconds."""
    deadline = time.time() + 60 * minutes
    while time.time() < deadline:
        time.sleep(min(interval / 2, max(0.0, deadline - time.time())))
        subprocess.run(["xdotool", "windowfocus", "--sync", other], env=env, check=True)
        time.sleep(min(interval / 2, max(0.0, deadline - time.time())))
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)


def run_quit(args, display):
    using = args.use_minutes > 0
    times = {years: [] for years in args.years}
    for round_number in range(args.rounds + (0 if using else 1)):
        for years in args.years:
            template = history_folder(args.build_dir, args.work, years)
            with tempfile.TemporaryDirectory() as root:
                env = isolated_environment(root, display, log_frames=False)
                folder = os.path.join(root, "Quorva")
                shutil.copytree(template, folder)
                settings = os.path.join(env["XDG_CONFIG_HOME"], "Quorva")
                os.makedirs(settings, exist_ok=True)
                with open(os.path.join(settings, "Quorva.conf"), "w") as conf:
                    conf.write(f"[General]\nstorageLocationBookmark={folder}\nhasSelectedStorageLocation=true\n")
                program = Program([os.path.join(args.build_dir, "libexec", "quorva", "quorva-app")], env)
                other = Program([os.path.join(args.build_dir, "bin", "bare_window")], env) if using else None
                try:
                    program.wait_for_window(env)
                    program.drain()
                    start_timers(args.build_dir, env, args.quit_timers)
                    # Focused first: coming to the front reloads the data, as it does for the user
                    # who clicks the window before pressing the keys.
                    window = window_ids(env, program.process.pid)[0]
                    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
                    settle(program.process.pid)
                    if using:
                        other.wait_for_window(env)
                        other.drain()
                        elsewhere = window_ids(env, other.process.pid)[0]
                        use_for(env, window, elsewhere, args.use_minutes, args.use_interval)
                        # Back from the other window, the keys pressed at once.
                        subprocess.run(["xdotool", "windowfocus", "--sync", elsewhere], env=env, check=True)
                        time.sleep(1)
                        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
                    pressed = time.perf_counter()
                    subprocess.run(["xdotool", "key", "ctrl+q"], env=env, check=True)
                    program.process.wait(30)
                    seconds = time.perf_counter() - pressed
                finally:
                    program.stop()
                    if other:
                        other.stop()
            if using or round_number > 0:
                times[years].append(seconds)
                print(f"round: {years} years, quit in {seconds:.3f} s", file=sys.stderr)
    after = f" after {args.use_minutes:g} min of use" if using else ""
    print(f"{'years':>5} {'Ctrl+Q to exit' + after + ', median s':>40} {'max s':>7}")
    for years in args.years:
        print(f"{years:5d} {statistics.median(times[years]):40.3f} {max(times[years]):7.3f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("mode", choices=["start", "idle", "frame", "quit"])
    parser.add_argument("--years", type=int, nargs="+", default=[0, 5, 10])
    parser.add_argument("--timers", type=int, nargs="+", default=[1, 20])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--quit-timers", type=int, default=1, help="quit: timers running when Ctrl+Q is pressed")
    parser.add_argument("--use-minutes", type=float, default=0,
                        help="quit: minutes of use before each quit (0: quit once the program has settled)")
    parser.add_argument("--use-interval", type=float, default=20,
                        help="quit: seconds between two returns to the window while in use")
    parser.add_argument("--rounds", type=int, default=None)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "quorva-window-bench"))
    parser.add_argument("--baseline", help="idle: another build, measured at the same time")
    args = parser.parse_args()
    if args.rounds is None:
        args.rounds = 3 if args.mode == "idle" else 20 if args.use_minutes > 0 else 11
    args.build_dir = os.path.abspath(args.build_dir)
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
    if args.mode == "frame":
        run_frame(args)
        return
    displays = [Display()]
    try:
        if args.mode == "start":
            run_start(args, displays[0])
        elif args.mode == "quit":
            run_quit(args, displays[0])
        else:
            # The baseline's and the bare window's.
            displays.append(Display())
            if args.baseline:
                displays.append(Display())
            run_idle(args, displays)
    finally:
        for display in displays:
            display.close()


if __name__ == "__main__":
    main()
