#!/usr/bin/env python3
"""Typing benchmark: keys typed into the active tile's address field while 9 tiles start.

Quill starts with 9 tiles restored from a session file (bars shown), each loading a page from a
local HTTP server. As soon as the first tile's address field is on screen, the benchmark clicks
into it and types one letter at a time until every page has loaded (at least MIN_KEYS letters),
and measures each key's time from the key event sent to the X server until the field's pixels
change on screen (read from Xvfb's frame buffer, as the launch benchmark does). Keys are sent
with the XTest extension from this process (what xdotool does), so that starting a helper
process per key does not count as latency.
The floor: the bare GTK entry (build/bench/launch/bare_entry) on the same X server, alone
("entry") and while the bare program starts 9 web views drawing as Quill does ("entry+9bare").
Prints the median and the maximum latency per run and over all runs.
Run: QUILL_XVFB_FBDIR=$(mktemp -d) scripts/with-display python3 bench/launch/run_typing_bench.py
(RUNS=5, TILES=9, MIN_KEYS=20, PROGRAMS="quill entry entry+9bare").
"""
import ctypes, mmap, multiprocessing, os, re, shutil, signal, statistics, subprocess, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_launch_bench as launch  # noqa: E402  (the page server and the frame buffer)

RUNS = int(os.environ.get("RUNS", "5"))
TILES = int(os.environ.get("TILES", "9"))
MIN_KEYS = int(os.environ.get("MIN_KEYS", "20"))
KEY_TIMEOUT = 1.0  # a key with no change on screen by then counts as lost
BARE_ENTRY = os.path.join(launch.BUILD, "bench", "launch", "bare_entry")
PLACE = re.compile(r"\[Layout\] tile (\S+) address field at (-?\d+),(-?\d+) size (\d+)x(\d+)")


class XTest:
    """Key and pointer events straight into the X server (the XTest extension)."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        for name in ("XTestFakeKeyEvent", "XTestFakeButtonEvent", "XTestFakeMotionEvent"):
            getattr(self.xtst, name).argtypes = (
                [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
                if name == "XTestFakeMotionEvent" else [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong])
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


class Screen:
    """A rectangle of Xvfb's screen, read from its frame-buffer file."""

    def __init__(self):
        with open(launch.FRAMEBUFFER, "rb") as f:
            self.fb = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        order = "big" if int.from_bytes(self.fb[0:4], "big") < 4096 else "little"
        field = lambda index: int.from_bytes(self.fb[4 * index:4 * index + 4], order)
        self.start, self.width, self.height, self.stride = field(0) + 12 * field(19), field(4), field(5), field(12)

    def region(self, x, y, width, height):
        x, y = max(0, x), max(0, y)
        width, height = min(width, self.width - x), min(height, self.height - y)
        rows = []
        for row in range(y, y + height):
            offset = self.start + row * self.stride + 4 * x
            rows.append(self.fb[offset:offset + 4 * width])
        return b"".join(rows)


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.005)
    return False


def key_latency(xtest, screen, rect, letter):
    """Seconds from the key sent until the rectangle changes; None when it never did."""
    before = screen.region(*rect)
    sent = time.monotonic()
    xtest.key(letter)
    while time.monotonic() - sent < KEY_TIMEOUT:
        if screen.region(*rect) != before:
            return time.monotonic() - sent
        time.sleep(0.0005)
    return None


def type_until_loaded(xtest, screen, field, tiles):
    """Types letters into the field until every page has loaded; answers the latencies (s) and
    the number of keys that never showed. `field()` answers the field's rectangle on screen now."""
    latencies, lost, letters = [], 0, "abcdefghijklmnopqrstuvwxyz"
    focus = lambda rect: xtest.click(rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)
    # The first letter that shows proves the field has the keys (the restore may still move the
    # focus into the first page, or the window, just after the field appeared): click again
    # until one shows.
    for _ in range(20):
        rect = field()
        focus(rect)
        wait_for(lambda: False, 0.1)
        if key_latency(xtest, screen, rect, "x") is not None:
            break
    else:
        return latencies, -1
    index = 0
    while index < 400 and (index < MIN_KEYS or not all_loaded(tiles)):
        rect = field()
        latency = key_latency(xtest, screen, rect, letters[index % len(letters)])
        if latency is None:
            lost += 1
            focus(field())
        else:
            latencies.append(latency)
        index += 1
        if index % 30 == 0:  # keep the field's text short: back to its start, type over it
            xtest.key("Home")
        time.sleep(0.03)
    return latencies, lost


def window_origin(*search):
    """The screen position of the window xdotool finds (the window manager places windows)."""
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", *search, "getwindowgeometry", "--shell"],
                         capture_output=True, text=True, timeout=60).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("X", 0)), int(values.get("Y", 0))


def all_loaded(tiles):
    while not launch.load_reports.empty():
        launch.loaded.add(launch.load_reports.get())
    return len(launch.loaded) >= tiles


def fresh_home():
    home, env = launch.private_home("quill-typing-")
    gtk = os.path.join(home, ".config", "gtk-4.0")
    os.makedirs(gtk)
    # A blinking caret changes the field's pixels by itself.
    with open(os.path.join(gtk, "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-cursor-blink=false\n")
    return home, env


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill(); process.wait()


def run_quill(xtest, screen, port):
    home, env = fresh_home()
    launch.write_quill_session(home, f"http://127.0.0.1:{port}/page", TILES, bars_visible=True)
    env["QUILL_LOG_LAYOUT"] = "1"
    process = subprocess.Popen([launch.QUILL], env=env, cwd=home, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    places = {}  # tile id: its address field's latest place in the window
    first = []

    def read_log():
        for line in process.stdout:
            match = PLACE.search(line)
            if match:
                places[match.group(1)] = tuple(int(v) for v in match.group(2, 3, 4, 5))
                if not first:
                    first.append(match.group(1))  # the active tile is built first
    threading.Thread(target=read_log, daemon=True).start()
    origin = {}

    def field():
        # The window manager may still move the window: its place is asked for again when the
        # field has moved in it.
        place = places[first[0]]
        if origin.get("place") != place:
            origin.update(place=place, at=window_origin("--name", "Quill Browser$"))
        (left, top), (x, y, width, height) = origin["at"], place
        return left + x, top + y, width, height
    try:
        if not wait_for(lambda: first, 60):
            return [], -1
        return type_until_loaded(xtest, screen, field, TILES)
    finally:
        stop(process)
        shutil.rmtree(home, ignore_errors=True)


def run_entry(xtest, screen, port, with_bare):
    home, env = fresh_home()
    processes = []
    try:
        processes.append(subprocess.Popen([BARE_ENTRY], env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        left, top = window_origin("--name", "Bare Entry")
        if with_bare:
            # Started once the entry is there: typing goes on while its web views start. Its
            # window may cover the entry and take the focus; a lost key clicks the entry again.
            bare_env = dict(env, BARE_NO_ACCELERATION="1", GSK_RENDERER="cairo")
            processes.append(subprocess.Popen([launch.BARE, str(TILES), f"http://127.0.0.1:{port}/page", home],
                                              env=bare_env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # The entry fills the window but for 12 px margins.
        rect = (left + 12, top + 12, 456, 36)
        return type_until_loaded(xtest, screen, lambda: rect, TILES if with_bare else 0)
    finally:
        for process in reversed(processes):
            stop(process)
        shutil.rmtree(home, ignore_errors=True)


def main():
    if not os.path.exists(launch.FRAMEBUFFER):
        sys.exit("set QUILL_XVFB_FBDIR to the directory where Xvfb writes its screen (see scripts/with-display)")
    launch.ensure_session_bus()
    launch.load_reports = multiprocessing.Queue()
    server = launch.http.server.ThreadingHTTPServer(("127.0.0.1", 0), launch.Handler)
    port = server.server_address[1]
    multiprocessing.Process(target=server.serve_forever, daemon=True).start()
    xtest, screen = XTest(), Screen()
    programs = os.environ.get("PROGRAMS", "quill entry entry+9bare").split()
    results = {program: [] for program in programs}
    for run in range(RUNS):
        for program in programs:
            while not launch.load_reports.empty():
                launch.load_reports.get()
            launch.loaded.clear()
            if program == "quill":
                latencies, lost = run_quill(xtest, screen, port)
            else:
                latencies, lost = run_entry(xtest, screen, port, program == "entry+9bare")
            results[program].append((latencies, lost))
            ms = [1000 * v for v in latencies]
            summary = f"median {statistics.median(ms):6.1f} ms, max {max(ms):6.1f} ms" if ms else "no key shown"
            print(f"run {run + 1} {program:<12} {len(ms):3d} keys, {summary}, lost {lost}")
            sys.stdout.flush()
            # The closed window's pixels must be gone before the next program's field is read.
            wait_for(lambda: False, 0.5)
    print(f"{'program':<12} {'keys':>5} {'median ms (min-max of runs)':>30} {'max ms (min-max of runs)':>30} {'lost':>5}")
    for program, runs in results.items():
        medians = [1000 * statistics.median(l) for l, _ in runs if l]
        maxima = [1000 * max(l) for l, _ in runs if l]
        keys = sum(len(l) for l, _ in runs)
        lost = sum(max(n, 0) for _, n in runs)
        if not medians:
            print(f"{program:<12} {keys:>5} {'n/a':>30} {'n/a':>30} {lost:>5}")
            continue
        med = f"{statistics.median(medians):.1f} ({min(medians):.1f}-{max(medians):.1f})"
        mx = f"{statistics.median(maxima):.1f} ({min(maxima):.1f}-{max(maxima):.1f})"
        print(f"{program:<12} {keys:>5} {med:>30} {mx:>30} {lost:>5}")


if __name__ == "__main__":
    main()
