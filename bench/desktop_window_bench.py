#!/usr/bin/env python3
"""The desktop window as a user meets it, for any build of the program (no test hooks needed).

On an Xvfb of its own, the program starts on fresh data and Documents folders and opens its window; the
bench clicks "Open world" on the picker (found by its colour), then times the first drawn frame of the room
(the window's middle no longer one dark colour), then walks (W and S held in turn, PageUp to turn) for the
given minutes while it samples the resident memory of the core and of WebKit's web process, and where the web
process's lies (the main malloc heap, other anonymous memory, shared memory, mapped files), and counts the
frames the window shows (two rows across the window that change from one look to the next), as frames per
second in each sample and over the whole walk, and the longest time it showed no new frame. A sample taken
after ten seconds without one names the busiest thread of the program and its web process: a software
renderer's thread running flat out says a frame is still being drawn, an idle one that input goes unheard.

    python3 bench/desktop_window_bench.py <program> [walk minutes, default 10] [sample seconds, default 30]

VANTAREL_BENCH_WALK=turn holds PageUp alone (the room draws, nothing comes near or goes), =still presses no
key after the click into the room; both tell drawing from walking when the memory grows.
VANTAREL_BENCH_BOXES=<n> walks in a larger world: before the window opens, the program on the loopback host
(`--serve`, the same data folders) is asked, as the interface asks it, for a new folder box in the open hall,
which gets n files and is unpacked one layer (n boxes more), and the player is put 18 m in front of them.
VANTAREL_BENCH_POSE=x,z,yaw puts the player there before the window opens (the same way), for a walk that
starts at a given spot: 6 mm off the plane of the default box's east name plate (-8.99074,-0.665,0) is where
llvmpipe's anisotropic filter held frames for minutes.
VANTAREL_BENCH_FIRST_FRAME=<file.ppm> saves the screen the first frame was seen on, VANTAREL_BENCH_LAST_FRAME
the screen at the walk's end. VANTAREL_BENCH_LOG=<file> keeps what the program and its web process wrote
(with JSC_logGC=1, JavaScriptCore's line for each collection: the heap before and after it).
VANTAREL_BENCH_OPEN=invoice puts a PDF "invoice.pdf" of three pages in the world (a file box made as the
interface makes one, on the loopback host) and, VANTAREL_BENCH_OPEN_AFTER seconds (30) after the first frame
(a first start fits its graphics meanwhile), times quick search's go and open as a user makes it: F3,
"invoice", Enter, from Enter until the window shows the PDF's first page (a white page with dark text on it);
then the walk, if any minutes are given. VANTAREL_BENCH_GRAPHICS=<record as JSON> chooses those graphics first
(as the settings page does: the program then keeps them).
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

WIDTH, HEIGHT = 1280, 800


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def grab(display, root):
    """The screen as rows of (r, g, b) bytes: BGRX, 4 bytes a pixel."""
    pointer = x11.XGetImage(display, root, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, 2)
    if not pointer:
        raise SystemExit("the X server gave no picture of the screen (has it gone?)")
    image = ctypes.cast(pointer, ctypes.POINTER(XImage)).contents
    data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
    stride = image.bytes_per_line
    # What XDestroyImage (a macro) does for an image of the server's.
    x11.XFree(ctypes.cast(image.data, ctypes.c_void_p))
    x11.XFree(pointer)
    return data, stride


def button_centre(data, stride):
    """The centre of the largest band of the primary button's colour (#d9a441): "Open world"."""
    points = []
    for y in range(0, HEIGHT, 2):
        row = y * stride
        for x in range(0, WIDTH, 2):
            b, g, r = data[row + 4 * x], data[row + 4 * x + 1], data[row + 4 * x + 2]
            if abs(r - 0xD9) < 12 and abs(g - 0xA4) < 12 and abs(b - 0x41) < 12:
                points.append((x, y))
    if len(points) < 20:
        return None
    bands = [[points[0]]]
    for point in points[1:]:
        if point[1] - bands[-1][-1][1] > 4:
            bands.append([])
        bands[-1].append(point)
    band = max(bands, key=len)
    if len(band) < 200:  # the logo's small square of the same colour, before the button is drawn
        return None
    return (sum(x for x, _ in band) // len(band), sum(y for _, y in band) // len(band))


def room_drawn(data, stride):
    """The middle of the window shows a room: many colours, not one dark fill."""
    colours = set()
    bright = 0
    samples = 0
    for y in range(250, 650, 8):
        row = y * stride
        for x in range(200, 1080, 8):
            b, g, r = data[row + 4 * x], data[row + 4 * x + 1], data[row + 4 * x + 2]
            colours.add((r >> 3, g >> 3, b >> 3))
            bright += (r + g + b) > 120
            samples += 1
    return len(colours) > 24 and bright > samples // 3


FRAME_ROWS = (HEIGHT * 2 // 5, HEIGHT * 7 // 10)


def frame_signature(display, root):
    """Two rows across the window: a drawn frame of a walk or a turn changes them."""
    rows = []
    for y in FRAME_ROWS:
        pointer = x11.XGetImage(display, root, 0, y, WIDTH, 1, 0xFFFFFFFF, 2)
        if not pointer:
            raise SystemExit("the X server gave no picture of the screen (has it gone?)")
        image = ctypes.cast(pointer, ctypes.POINTER(XImage)).contents
        rows.append(ctypes.string_at(image.data, image.bytes_per_line))
        x11.XFree(ctypes.cast(image.data, ctypes.c_void_p))
        x11.XFree(pointer)
    return b"".join(rows)


class FrameCounter:
    """Frames the window showed: looks at the rows every few milliseconds and counts each change."""

    def __init__(self, display, root):
        self.display, self.root = display, root
        self.last = frame_signature(display, root)
        self.frames = 0
        self.looks = 0
        self.changed_at = time.monotonic()
        self.longest_gap = (0.0, self.changed_at)  # seconds without a new frame, and when that began

    def look(self):
        now = frame_signature(self.display, self.root)
        self.looks += 1
        if now != self.last:
            self.frames += 1
            self.last = now
            self.changed_at = time.monotonic()
        gap = time.monotonic() - self.changed_at
        if gap > self.longest_gap[0]:
            self.longest_gap = (gap, self.changed_at)

    def watch(self, seconds, *others):
        """Looks for `seconds`, at the other counters' windows too."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.003)
            for counter in (self, *others):
                counter.look()


def busiest_thread(pids, seconds=1.0):
    """The thread of these processes that used the most processor time over `seconds`, as (name, share of one
    core): a window that shows no new frame while its software renderer's thread runs flat out is drawing
    a frame that takes that long, not waiting for input."""
    def ticks():
        found = {}
        for pid in pids:
            try:
                tasks = os.listdir(f"/proc/{pid}/task")
            except OSError:
                continue
            for tid in tasks:
                try:
                    with open(f"/proc/{pid}/task/{tid}/stat") as stat:
                        fields = stat.read().rsplit(")", 1)[1].split()
                    with open(f"/proc/{pid}/task/{tid}/comm") as comm:
                        found[tid] = (comm.read().strip(), int(fields[11]) + int(fields[12]))
                except OSError:
                    continue
        return found
    before = ticks()
    time.sleep(seconds)
    after = ticks()
    used = [(after[tid][1] - before[tid][1], after[tid][0]) for tid in after if tid in before]
    if not used:
        return ("none", 0.0)
    spent, name = max(used)
    return (name, spent / os.sysconf("SC_CLK_TCK") / seconds)


def click(display, x, y):
    """A click as a hand makes it: the pointer there first, then the button down and up."""
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XFlush(display)
    time.sleep(0.1)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    x11.XFlush(display)
    time.sleep(0.05)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)


def save_ppm(path, data, stride):
    """The screen as a PPM picture, for a run that found no room."""
    with open(path, "wb") as out:
        out.write(f"P6 {WIDTH} {HEIGHT} 255\n".encode())
        for y in range(HEIGHT):
            row = data[y * stride:y * stride + 4 * WIDTH]
            out.write(bytes(row[i + c] for i in range(0, 4 * WIDTH, 4) for c in (2, 1, 0)))


def memory_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1000
    except OSError:
        pass
    return 0.0


def memory_kinds_mb(pid):
    """Where a process's resident memory lies, from its mappings: the main malloc heap ([heap]), other
    anonymous mappings (JavaScript heap, malloc's other arenas, the software renderer's buffers), shared
    memory (memfd, /dev/shm: frames handed to the compositor) and mapped files (libraries, caches)."""
    kinds = {"heap": 0.0, "anon": 0.0, "shmem": 0.0, "file": 0.0}
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            label = ""
            for line in smaps:
                head = line.split()
                if not head[0].endswith(":"):
                    label = head[5] if len(head) > 5 else ""
                elif head[0] == "Rss:":
                    if label == "[heap]":
                        kind = "heap"
                    elif label.startswith(("/memfd:", "/dev/shm", "/SYSV", "/dev/dri")):
                        kind = "shmem"
                    elif label.startswith("/"):
                        kind = "file"
                    else:
                        kind = "anon"
                    kinds[kind] += int(head[1]) / 1000
    except OSError:
        pass
    return kinds


def kinds_text(pids):
    total = {"heap": 0.0, "anon": 0.0, "shmem": 0.0, "file": 0.0}
    for pid in pids:
        for name, value in memory_kinds_mb(pid).items():
            total[name] += value
    return "(" + ", ".join(f"{name} {value:.0f}" for name, value in total.items()) + ")"


def web_setting(pids):
    """The JavaScript heap sizing the web processes started with, from their environment."""
    values = set()
    for pid in pids:
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                entries = environ.read().split(b"\0")
        except OSError:
            continue
        values.add(next((e.split(b"=", 1)[1].decode() for e in entries if e.startswith(b"JSC_forceRAMSize=")),
                        "unset"))
    return ", ".join(sorted(values)) or "no web process"


def web_processes(parent):
    """WebKit's web processes among the program's children."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{name}/comm") as comm:
                command = comm.read().strip()
        except OSError:
            continue
        if int(fields[1]) == parent and command.startswith("WebKitWebProces"):
            found.append(int(name))
    return found


def page_shown(data, stride):
    """The window shows a PDF's page: a large white area with dark glyphs on white beside them."""
    white = glyphs = 0
    for y in range(0, HEIGHT, 4):
        row = y * stride
        for x in range(4, WIDTH - 4, 4):
            at = row + 4 * x
            b, g, r = data[at], data[at + 1], data[at + 2]
            if r >= 250 and g >= 250 and b >= 250:
                white += 1
            elif r < 90 and g < 90 and b < 90:
                for side in (at - 16, at + 16):
                    if data[side] >= 250 and data[side + 1] >= 250 and data[side + 2] >= 250:
                        glyphs += 1
                        break
    return white > (WIDTH * HEIGHT // 16) // 20 and glyphs > 10


def tiny_pdf(pages):
    """A small valid PDF, each page showing "Page N" in Helvetica."""
    objects = {1: "<< /Type /Catalog /Pages 2 0 R >>", 3: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
    ids = [4 + 2 * i for i in range(pages)]
    objects[2] = f"<< /Type /Pages /Kids [{' '.join(f'{i} 0 R' for i in ids)}] /Count {pages} >>"
    for n, page in enumerate(ids):
        text = f"BT /F1 36 Tf 72 700 Td (Page {n + 1}) Tj ET"
        objects[page] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                         f"/Contents {page + 1} 0 R >>")
        objects[page + 1] = f"<< /Length {len(text)} >>\nstream\n{text}\nendstream"
    out, offsets = "%PDF-1.4\n", {}
    for key in range(1, len(objects) + 1):
        offsets[key] = len(out)
        out += f"{key} 0 obj\n{objects[key]}\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n"
    out += "".join(f"{offsets[key]:010d} 00000 n \n" for key in range(1, len(objects) + 1))
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
    return out.encode("latin-1")


def loopback_world(program, env, boxes, pose, opening=None):
    """A folder box of `boxes` files unpacked one layer in the open hall, the player 18 m before it, or the
    player at `pose` (x, z, yaw) where one is given: asked of the program on the loopback host as the
    interface asks, on the data folders the window then opens. The boxes the world holds, or None."""
    serve_env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    server = subprocess.Popen([program, "--serve"], env=serve_env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
    try:
        line = server.stdout.readline()
        found = re.search(r"(http://127\.0\.0\.1:\d+)/\?token=([0-9a-f]+)", line)
        if not found:
            raise SystemExit(f"the loopback host did not serve: {line!r}")
        origin, token = found.groups()

        def ipc(command, args=None):
            request = urllib.request.Request(f"{origin}/ipc/{command}", data=json.dumps(args or {}).encode(),
                                             headers={"Content-Type": "application/json", "X-Vantarel-Token": token})
            with urllib.request.urlopen(request, timeout=600) as answer:
                envelope = json.load(answer)
            if "err" in envelope:
                raise SystemExit(f"{command}: {envelope['err']}")
            return envelope["ok"]

        room = ipc("get_bootstrap")["bootstrap"]["room"]
        if os.environ.get("VANTAREL_BENCH_GRAPHICS"):
            ipc("set_graphics_preferences", {"graphics": json.loads(os.environ["VANTAREL_BENCH_GRAPHICS"])})
        if opening:
            made = None
            for cell in range(64):
                try:
                    made = ipc("create_managed_file_box", {"name": f"{opening}.pdf", "roomId": room["id"],
                                                           "gridX": 4 + cell % 8, "gridY": 0, "gridZ": 4 + cell // 8})
                    break
                except SystemExit as refused:
                    if "already occupies" not in str(refused):
                        raise
            files = [os.path.join(top, f"{opening}.pdf") for top, _, names in os.walk(env["VANTAREL_DOCUMENTS_DIR"])
                     if f"{opening}.pdf" in names]
            if not made or not files:
                raise SystemExit(f"no box for {opening}.pdf")
            with open(files[0], "wb") as out:
                out.write(tiny_pdf(3))
        if boxes <= 0 and pose is None:
            return None
        if boxes <= 0:
            ipc("save_player_pose", {"roomId": room["id"], "x": pose[0], "z": pose[1], "yaw": pose[2]})
            return None
        name, grid_x, grid_z = "Bench boxes", 40, 40
        box = ipc("create_managed_folder_box", {"name": name, "roomId": room["id"], "gridX": grid_x, "gridY": 0,
                                                "gridZ": grid_z})
        folders = [os.path.join(top, name) for top, dirs, _ in os.walk(env["VANTAREL_DOCUMENTS_DIR"]) if name in dirs]
        if not folders:
            raise SystemExit(f"no folder {name!r} in the workspace")
        for i in range(boxes):
            with open(os.path.join(folders[0], f"file-{i:03d}.txt"), "w") as out:
                out.write(f"{i}\n")
        current = next(b for b in ipc("get_bootstrap")["bootstrap"]["boxes"] if b["id"] == box["id"])
        ipc("unpack_box_permanently", {"id": box["id"], "revision": current["revision"]})
        count = len(ipc("get_bootstrap")["bootstrap"]["boxes"])
        x, z, yaw = pose or (grid_x - room["gridWidth"] / 2 + 0.5, grid_z - room["gridDepth"] / 2 + 18, 0)
        ipc("save_player_pose", {"roomId": room["id"], "x": x, "z": z, "yaw": yaw})
        return count
    finally:
        server.terminate()
        server.wait(30)


def press(display, name):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    x11.XFlush(display)
    time.sleep(0.03)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    time.sleep(0.03)


def go_and_open(display, root, name):
    """Quick search's go and open, timed from Enter until the window shows the PDF's first page."""
    press(display, "F3")
    time.sleep(1.0)
    for letter in name:
        press(display, letter)
    time.sleep(2.0)  # the results listed, as a user reads them
    if page_shown(*grab(display, root)):
        raise SystemExit("a white page with text was on the screen before Enter")
    press(display, "Return")
    entered = time.monotonic()
    while not page_shown(*(screen := grab(display, root))):
        if time.monotonic() - entered > 120:
            save_ppm("desktop-window-bench.ppm", *screen)
            raise SystemExit("no PDF page within 120 s (the screen: desktop-window-bench.ppm)")
        time.sleep(0.01)
    print(f"go and open \"{name}\", Enter to the PDF's first page: {(time.monotonic() - entered) * 1000:.0f} ms")
    if os.environ.get("VANTAREL_BENCH_LAST_FRAME"):
        save_ppm(os.environ["VANTAREL_BENCH_LAST_FRAME"], *screen)
    sys.stdout.flush()


def main():
    program = os.path.abspath(sys.argv[1])
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    every = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    walk = os.environ.get("VANTAREL_BENCH_WALK", "walk")
    if walk not in ("walk", "turn", "still"):
        raise SystemExit(f"VANTAREL_BENCH_WALK is walk, turn or still, not {walk!r}")
    home = tempfile.mkdtemp(prefix="vantarel-desktop-bench-")
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                             "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = os.read(read_end, 16).decode().strip()
    display_name = f":{number}"
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WEBKIT_DISABLE_COMPOSITING_MODE",
                                                             "WEBKIT_DISABLE_DMABUF_RENDERER")}
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env.update(DISPLAY=display_name, XDG_RUNTIME_DIR=runtime, VANTAREL_DATA_DIR=os.path.join(home, "data"),
               VANTAREL_DOCUMENTS_DIR=os.path.join(home, "documents"),
               WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS="1")
    boxes = int(os.environ.get("VANTAREL_BENCH_BOXES", "0"))
    pose_text = os.environ.get("VANTAREL_BENCH_POSE")
    pose = [float(v) for v in pose_text.split(",")] if pose_text else None
    if pose is not None and len(pose) != 3:
        raise SystemExit("VANTAREL_BENCH_POSE is x,z,yaw")
    opening = os.environ.get("VANTAREL_BENCH_OPEN")
    try:
        world_boxes = (loopback_world(program, env, boxes, pose, opening)
                       if boxes > 0 or pose or opening or os.environ.get("VANTAREL_BENCH_GRAPHICS") else None)
    except BaseException:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)
        raise
    log = open(os.path.join(home, "program.log"), "w")
    child = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    display = x11.XOpenDisplay(display_name.encode())
    root = x11.XDefaultRootWindow(display)
    try:
        started = time.monotonic()
        # The button where two looks 0.3 s apart find it: the page has laid the picker out.
        centre, previous = None, None
        while centre is None or centre != previous:
            if time.monotonic() - started > 120:
                raise SystemExit("no picker within 120 s")
            time.sleep(0.3)
            previous, centre = centre, button_centre(*grab(display, root))
        picker_s = time.monotonic() - started
        print(f"the picker's Open world at {centre}")
        time.sleep(1.0)  # the picker settled, as a user reads it
        idle_core = memory_mb(child.pid)
        idle_web = sum(memory_mb(p) for p in web_processes(child.pid))
        click(display, *centre)
        clicked = time.monotonic()
        while not room_drawn(*(screen := grab(display, root))):
            if time.monotonic() - clicked > 60:
                save_ppm("desktop-window-bench.ppm", *screen)
                raise SystemExit("no room drawn within 60 s (the screen: desktop-window-bench.ppm)")
            time.sleep(0.02)
        first_frame_ms = (time.monotonic() - clicked) * 1000
        if os.environ.get("VANTAREL_BENCH_FIRST_FRAME"):
            save_ppm(os.environ["VANTAREL_BENCH_FIRST_FRAME"], *screen)
        print(f"program: {program}; walk: {walk}" + (f"; {world_boxes} boxes in the world" if world_boxes else "")
              + (f"; standing at x {pose[0]}, z {pose[1]}, yaw {pose[2]}" if pose else ""))
        print(f"JSC_forceRAMSize in the web process: {web_setting(web_processes(child.pid))}")
        print(f"window start to picker: {picker_s:.2f} s; picker idle: core {idle_core:.0f} MB, web {idle_web:.0f} MB")
        print(f"Open world to the first drawn frame: {first_frame_ms:.0f} ms")
        sys.stdout.flush()

        time.sleep(2)
        if opening:
            time.sleep(float(os.environ.get("VANTAREL_BENCH_OPEN_AFTER", "30")))
            go_and_open(display, root, opening)
            if minutes <= 0:
                return
        click(display, WIDTH // 2, HEIGHT // 2)
        keys = {name: x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode())) for name in ("w", "s", "Prior")}
        if walk == "turn":
            keys["w"] = keys["s"] = keys["Prior"]
        walk_start = time.monotonic()
        walk_end = walk_start + minutes * 60
        next_sample = time.monotonic()
        step = 0
        counter = FrameCounter(display, root)
        sample_frames, sample_at = 0, walk_start
        rates = []
        while time.monotonic() < walk_end:
            if time.monotonic() >= next_sample:
                now = time.monotonic()
                span = now - sample_at
                rate = (counter.frames - sample_frames) / span if span > 1 else 0.0
                if span > 1:
                    rates.append(rate)
                sample_frames, sample_at = counter.frames, now
                core = memory_mb(child.pid)
                webs = web_processes(child.pid)
                web = sum(memory_mb(p) for p in webs)
                elapsed = now - walk_start
                print(f"  walk {elapsed:6.0f} s: core {core:6.0f} MB, web {web:6.0f} MB {kinds_text(webs)}, "
                      f"both {core + web:6.0f} MB; {rate:5.1f} frames/s")
                if now - counter.changed_at > 10:
                    name, share = busiest_thread([child.pid] + webs)
                    print(f"    no new frame for {now - counter.changed_at:.0f} s; busiest thread: {name} "
                          f"({share * 100:.0f}% of a core)")
                sys.stdout.flush()
                next_sample += every
            key = keys[("w", "s", "Prior")[step % 3]]
            if walk != "still":
                xtst.XTestFakeKeyEvent(display, key, 1, 0)
                x11.XFlush(display)
            counter.watch(1.5 if step % 3 < 2 else 0.6)
            if walk != "still":
                xtst.XTestFakeKeyEvent(display, key, 0, 0)
                x11.XFlush(display)
            step += 1
        walked = time.monotonic() - walk_start
        if rates:
            print(f"  frames shown over the walk: {counter.frames / walked:.1f} frames/s "
                  f"(samples {min(rates):.1f}–{max(rates):.1f}; {counter.looks / walked:.0f} looks a second)")
        gap, began = counter.longest_gap
        print(f"  longest time without a new frame: {gap:.1f} s (from {began - walk_start:.0f} s into the walk)")
        if os.environ.get("VANTAREL_BENCH_LAST_FRAME"):
            save_ppm(os.environ["VANTAREL_BENCH_LAST_FRAME"], *grab(display, root))
        core = memory_mb(child.pid)
        webs = web_processes(child.pid)
        web = sum(memory_mb(p) for p in webs)
        print(f"  walk end: core {core:.0f} MB, web {web:.0f} MB {kinds_text(webs)}, both {core + web:.0f} MB")
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()
        xvfb.terminate()
        xvfb.wait()
        log.close()
        if os.environ.get("VANTAREL_BENCH_LOG"):
            shutil.copy(os.path.join(home, "program.log"), os.environ["VANTAREL_BENCH_LOG"])
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
