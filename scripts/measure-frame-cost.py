#!/usr/bin/env python3
"""Measures what the launcher costs the machine while it idles, as a new user would see it.

Runs the release launcher in a window on a private Xvfb display with the embedded development
settings, waits until it shows the warning pages, and then for 20 s (--seconds) records the
processor time it uses and the frames it presents (from its --frame-stats lines). Also reports
the time from starting the process to its first presented frame (on a first start, which writes
the settings, and on a later start), and the peak memory of a 60 s headless run. With
--page command-post the idle stretch is taken on the command post instead, offline, once its
ticker runs (the warnings agreed to with "S"; the banner turns to the ticker after 15 s). Needs Xvfb (scripts/install-deps.sh installs it) and a release build:

    cmake --preset release && cmake --build --preset release -j 5
    scripts/measure-frame-cost.py [--renderer opengl|software] [--screen 1280x2048x24]
                                  [--page warning|command-post]
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def start_xvfb(screen):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = numbers.readline().strip()
    if not display:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + display


def processor_seconds(pid):
    # utime and stime, fields 14 and 15 of /proc/PID/stat, in clock ticks.
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Lines:
    """The launcher's output lines, each with the time it arrived."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in stream:
            with self.lock:
                self.lines.append((time.monotonic(), line.rstrip("\n")))

    def wait_for(self, prefix, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                for stamp, line in self.lines:
                    if line.startswith(prefix):
                        return stamp
            time.sleep(0.01)
        sys.exit(f"the launcher never printed '{prefix}'")

    def between(self, start, end):
        with self.lock:
            return [line for stamp, line in self.lines if start <= stamp <= end]


def launcher_environment(args, display):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    if args.renderer:
        env["SDL_RENDER_DRIVER"] = args.renderer
    return env


def start_window(launcher, env, work, extra=()):
    started = time.monotonic()
    process = subprocess.Popen([str(launcher), "--frame-stats", *extra], cwd=work, env=env, text=True,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = Lines(process.stdout)
    first = lines.wait_for("frames first presented", 30)
    renderer = lines.between(first, first)[0].split("(", 1)[1].rstrip(")")
    return process, lines, started, first, renderer


def stop(process):
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=20)


def measure_first_start(launcher, args, work, display):
    process, _, started, first, _ = start_window(launcher, launcher_environment(args, display), work)
    stop(process)
    print(f"  first start (settings written) to first presented frame: {(first - started) * 1000:.0f} ms")


def measure_idle(launcher, args, work, display):
    extra = []
    if args.page == "command-post":
        script = Path(work) / "agree.txt"
        script.write_text("22 key S\n")
        extra = ["--script", str(script)]
    process, lines, started, first, renderer = start_window(launcher, launcher_environment(args, display), work,
                                                            extra)
    warning = lines.wait_for("state WARNING", 60)
    page = "the warning pages"
    if args.page == "command-post":
        lines.wait_for("state COMMANDPOST", 60)
        # The offline banner gives way to the ticker after 15 s.
        time.sleep(18)
        page = "the command post with its ticker"
    # The page turns by itself every 2 s until the last page: that is part of idling there.
    begin_cpu, begin = processor_seconds(process.pid), time.monotonic()
    time.sleep(args.seconds)
    end_cpu, end = processor_seconds(process.pid), time.monotonic()
    presented = sum(int(line.split()[1]) for line in lines.between(begin, end)
                    if line.startswith("frames ") and "presented," in line)
    stop(process)
    print(f"  later start to first presented frame: {(first - started) * 1000:.0f} ms ({renderer})")
    print(f"  warning pages shown after {warning - started:.1f} s")
    print(f"  idle on {page} for {end - begin:.1f} s: processor {100 * (end_cpu - begin_cpu) / (end - begin):.1f} %"
          f" of one core, {presented / (end - begin):.2f} frames presented a second")


def measure_headless(launcher, work):
    process = subprocess.Popen([str(launcher), "--headless", "--seconds", "60"], cwd=work,
                               env=dict(os.environ, SDL_AUDIODRIVER="dummy"), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"the headless launcher failed ({status})")
    print(f"headless 60 s run: peak memory {usage.ru_maxrss / 1024:.1f} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--launcher", default=str(ROOT / "build/release/vlx-launcher"))
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--screen", default="1280x2048x24", help="the Xvfb screen (width x height x depth)")
    parser.add_argument("--renderer", help="an SDL render driver to force (opengl, software)")
    parser.add_argument("--page", choices=("warning", "command-post"), default="warning",
                        help="where the launcher idles while it is measured")
    args = parser.parse_args()
    launcher = Path(args.launcher)
    if not launcher.exists():
        sys.exit(f"no launcher at {launcher}: build the release preset first")
    xvfb, display = start_xvfb(args.screen)
    try:
        with tempfile.TemporaryDirectory(prefix="vlx-measure-") as work:
            print(f"window on Xvfb {args.screen}")
            measure_first_start(launcher, args, work, display)
            measure_idle(launcher, args, work, display)
            measure_headless(launcher, work)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
