#!/usr/bin/env python3
"""The desktop window's web process against its engine's floor, over the same minutes side by side.

Two Xvfbs of 1280×800, started together: on one the program (any build; fresh data and Documents folders) opens
its window, the bench clicks "Open world" and walks the default world as desktop_window_bench.py does (W and S
held in turn, PageUp to turn); on the other the anchor, bench/anchor/webgl_window.c (compiled here with the C
compiler and pkg-config), a WebKitGTK window of the same size and compositing holding one WebGL2 canvas that
draws every frame. Before the click it prints both sides' web process with the picker shown, taken once the
program's shader warm-up view (a web process of its own for its first seconds) has gone. Every sample (a
minute by default) prints the proportional set size (PSS, from /proc/<pid>/smaps_rollup: shared pages divided
among the processes that map them) of each side's WebKit web process, its anonymous part, the ratio of the
program's to the anchor's and the frames each window showed; the end prints the ratio after the walk against
the goal (≤ 1.3).

    python3 bench/desktop_memory_bench.py <program> [minutes, default 10] [sample seconds, default 60]

VANTAREL_BENCH_PROGRAM_CPUS and VANTAREL_BENCH_ANCHOR_CPUS (a CPU list, `7-9` or `7,8,9`) pin each side, so
that one's drawing does not take the other's processor; without them both share the bench's own CPUs.
VANTAREL_BENCH_PROGRAM_ENV="NAME=value …" starts the program alone with those variables too (an engine's
setting tried on the program's side, the anchor left as the engine makes it).
"""

import ctypes
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_window_bench import (HEIGHT, WIDTH, FrameCounter, button_centre, click, grab, room_drawn,  # noqa: E402
                                  web_processes, web_setting, x11, xtst)

GOAL = 1.3
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def cpu_list(text):
    """`4-6,9` as the set {4, 5, 6, 9}; None for no text."""
    if not text:
        return None
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def pss_mb(pid):
    """Pss and Pss_Anon of a process in MB, (0, 0) once it has gone."""
    found = {"Pss:": 0.0, "Pss_Anon:": 0.0}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                head = line.split()
                if head and head[0] in found:
                    found[head[0]] = int(head[1]) / 1000
    except OSError:
        pass
    return found["Pss:"], found["Pss_Anon:"]


def web_pss(parent):
    """The summed PSS and anonymous PSS of a window's web processes."""
    total, anon = 0.0, 0.0
    for pid in web_processes(parent):
        pss, pss_anon = pss_mb(pid)
        total += pss
        anon += pss_anon
    return total, anon


def compile_anchor(folder):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "anchor", "webgl_window.c")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"], check=True,
                           capture_output=True, text=True).stdout.split()
    program = os.path.join(folder, "webgl_window")
    subprocess.run([os.environ.get("CC", "cc"), "-O2", "-o", program, source, *flags], check=True)
    return program


def start_xvfb(taken=None, tries=10):
    """An Xvfb and its display name. `-displayfd` hands servers starting at the same moment (another bench's,
    the other side's) the same number where the machine keeps no lock files, so a number is drawn from a
    wide range instead, and a server that does not come up on it is replaced by one on another."""
    for _ in range(tries):
        number = random.randrange(100, 1000)
        name = f":{number}"
        if name == taken or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        xvfb = subprocess.Popen(["Xvfb", name, "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        probe = open_display(name, 10)
        if probe and xvfb.poll() is None:
            x11.XCloseDisplay(probe)
            return xvfb, name
        xvfb.terminate()
        xvfb.wait()
    raise SystemExit("no X server could be started")


def open_display(name, seconds=10):
    """A connection to the X server `name`, tried again for a few seconds while it starts; None if none."""
    end = time.monotonic() + seconds
    while not (display := x11.XOpenDisplay(name.encode())) and time.monotonic() < end:
        time.sleep(0.2)
    return display


def window_env(home, name, display):
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WEBKIT_DISABLE_COMPOSITING_MODE",
                                                             "WEBKIT_DISABLE_DMABUF_RENDERER")}
    runtime = os.path.join(home, name, "runtime")
    os.makedirs(runtime, mode=0o700)
    env.update(DISPLAY=display, XDG_RUNTIME_DIR=runtime, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS="1")
    return env


def start(command, env, cpus, log):
    return subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                            preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)


def wait_for_web_process(parent, seconds=60):
    end = time.monotonic() + seconds
    while not web_processes(parent):
        if time.monotonic() > end:
            raise SystemExit("no web process within 60 s")
        time.sleep(0.2)


def main():
    program = os.path.abspath(sys.argv[1])
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    every = float(sys.argv[3]) if len(sys.argv) > 3 else 60
    program_cpus = cpu_list(os.environ.get("VANTAREL_BENCH_PROGRAM_CPUS"))
    anchor_cpus = cpu_list(os.environ.get("VANTAREL_BENCH_ANCHOR_CPUS"))
    home = tempfile.mkdtemp(prefix="vantarel-desktop-memory-")
    anchor = compile_anchor(home)
    program_x, program_display = start_xvfb()
    anchor_x, anchor_display = start_xvfb(taken=program_display)
    program_env = window_env(home, "program", program_display)
    program_env.update(VANTAREL_DATA_DIR=os.path.join(home, "data"),
                       VANTAREL_DOCUMENTS_DIR=os.path.join(home, "documents"))
    program_env.update(entry.split("=", 1) for entry in os.environ.get("VANTAREL_BENCH_PROGRAM_ENV", "").split())
    anchor_env = window_env(home, "anchor", anchor_display)
    log = open(os.path.join(home, "windows.log"), "w")
    child = start([program], program_env, program_cpus, log)
    floor = start([anchor], anchor_env, anchor_cpus, log)
    try:
        display, anchor_display_handle = open_display(program_display), open_display(anchor_display)
        if not display or not anchor_display_handle:
            raise SystemExit(f"cannot open the displays {program_display} and {anchor_display}")
        root = x11.XDefaultRootWindow(display)
        anchor_root = x11.XDefaultRootWindow(anchor_display_handle)
        started = time.monotonic()
        centre, previous = None, None
        while centre is None or centre != previous:
            if time.monotonic() - started > 120:
                raise SystemExit("no picker within 120 s")
            time.sleep(0.3)
            previous, centre = centre, button_centre(*grab(display, root))
        # The shader warm-up's hidden view has a web process of its own for its first seconds; the picker's
        # figure is the window's page alone, so it is taken once that process has gone (a minute at most).
        while len(web_processes(child.pid)) > 1 and time.monotonic() - started < 180:
            time.sleep(0.3)
        time.sleep(1.0)
        wait_for_web_process(floor.pid)
        picker, picker_anon = web_pss(child.pid)
        floor_picker, floor_picker_anon = web_pss(floor.pid)
        click(display, *centre)
        clicked = time.monotonic()
        while not room_drawn(*grab(display, root)):
            if time.monotonic() - clicked > 60:
                raise SystemExit("no room drawn within 60 s")
            time.sleep(0.05)
        print(f"program: {program}, CPUs {sorted(program_cpus) if program_cpus else 'shared'}; anchor: "
              f"one WebGL2 canvas, CPUs {sorted(anchor_cpus) if anchor_cpus else 'shared'}; walk {minutes:g} minutes"
              + (f"; the program with {os.environ['VANTAREL_BENCH_PROGRAM_ENV']}"
                 if os.environ.get("VANTAREL_BENCH_PROGRAM_ENV") else ""))
        print(f"the picker alone: web process PSS {picker:.0f} MB (anonymous {picker_anon:.0f}), the anchor's "
              f"{floor_picker:.0f} MB (anonymous {floor_picker_anon:.0f}), {picker / floor_picker:.2f}×")
        print(f"JSC_forceRAMSize in the web processes: program {web_setting(web_processes(child.pid))}, "
              f"anchor {web_setting(web_processes(floor.pid))}")
        sys.stdout.flush()
        time.sleep(2)
        click(display, WIDTH // 2, HEIGHT // 2)
        keys = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(name)) for name in (b"w", b"s", b"Prior")]
        counter = FrameCounter(display, root)
        anchor_counter = FrameCounter(anchor_display_handle, anchor_root)
        walk_start = time.monotonic()
        walk_end = walk_start + minutes * 60
        next_sample = walk_start
        marks = (0, 0, walk_start)
        rows = []

        def sample():
            nonlocal marks
            now = time.monotonic()
            span = max(now - marks[2], 1e-3)
            rates = ((counter.frames - marks[0]) / span, (anchor_counter.frames - marks[1]) / span)
            marks = (counter.frames, anchor_counter.frames, now)
            web, web_anon = web_pss(child.pid)
            floor_web, floor_anon = web_pss(floor.pid)
            core = pss_mb(child.pid)[0]
            rows.append((now - walk_start, web, floor_web, web_anon, floor_anon))
            ratio = web / floor_web if floor_web else float("nan")
            print(f"  {(now - walk_start) / 60:5.1f} min: web process PSS {web:6.0f} MB (anonymous {web_anon:4.0f}), "
                  f"anchor's {floor_web:6.0f} MB (anonymous {floor_anon:4.0f}), {ratio:.2f}×; core {core:4.0f} MB; "
                  f"frames/s {rates[0]:4.1f} and {rates[1]:4.1f}")
            sys.stdout.flush()

        step = 0
        while time.monotonic() < walk_end:
            if time.monotonic() >= next_sample:
                sample()
                next_sample += every
            key = keys[step % 3]
            xtst.XTestFakeKeyEvent(display, key, 1, 0)
            x11.XFlush(display)
            counter.watch(1.5 if step % 3 < 2 else 0.6, anchor_counter)
            xtst.XTestFakeKeyEvent(display, key, 0, 0)
            x11.XFlush(display)
            step += 1
        sample()
        walked = time.monotonic() - walk_start
        _, web, floor_web, web_anon, floor_anon = rows[-1]
        print(f"after {walked / 60:.1f} minutes: the web process {web:.0f} MB (+{web - rows[0][1]:.0f} since the "
              f"walk began), the anchor's {floor_web:.0f} MB (+{floor_web - rows[0][2]:.0f}): "
              f"{web / floor_web:.2f}× (goal ≤ {GOAL}); anonymous {web_anon:.0f} and {floor_anon:.0f} MB, "
              f"{web_anon / floor_anon:.2f}×; frames/s over the walk {counter.frames / walked:.1f} "
              f"and {anchor_counter.frames / walked:.1f}")
    finally:
        for window in (child, floor):
            window.send_signal(signal.SIGTERM)
            try:
                window.wait(10)
            except subprocess.TimeoutExpired:
                window.kill()
        for server in (program_x, anchor_x):
            server.terminate()
            server.wait()
        log.close()
        if os.environ.get("VANTAREL_BENCH_LOG"):
            shutil.copy(os.path.join(home, "windows.log"), os.environ["VANTAREL_BENCH_LOG"])
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
