#!/usr/bin/env python3
"""Launch benchmark: Quill Browser against the bare program, side by side, on this machine.

For 1, 4 and 9 tiles, each program starts with the same page in every tile (Quill from a session
file in a fresh HOME). "loaded": every tile's page reported its load event to the local server.
"painted": the page's colour covers the expected area of the X screen (polled). Memory: PSS over
the whole process tree at "loaded" and 3 s later. Prints median (min-max) and Quill/bare ratios.
With STALLS=1, both programs get bench/launch/stall_probe.so preloaded and the longest gap
between two turns of their main loop until all pages loaded is reported too, and the gaps over
time at 9 tiles (PLOT_TILES) are drawn into bench/launch_stalls_9_tiles.svg (PLOT=path). With
STACKS=directory as well, the main thread's stack is sampled during the gaps (see stall_probe.cpp).
Run under an X display: QUILL_XVFB_FBDIR=$(mktemp -d) scripts/with-display python3 bench/launch/run_launch_bench.py
(with QUILL_XVFB_FBDIR the screen is read from Xvfb's frame-buffer file; otherwise with ImageMagick's import).
"""
import atexit, http.server, json, mmap, multiprocessing, os, shutil, signal, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("QUILL_BUILD_DIR", os.path.join(ROOT, "build"))
QUILL = os.path.join(BUILD, "quill-browser")
# "quill-base" in PROGRAMS: Quill from another build (BASE_BUILD_DIR), for before/after in one run.
QUILL_BASE = os.path.join(os.environ.get("BASE_BUILD_DIR", BUILD), "quill-browser")
BARE = os.path.join(BUILD, "bench", "launch", "bare_webviews")
STALL_PROBE = os.path.join(BUILD, "bench", "launch", "stall_probe.so")
MEASURE_STALLS = bool(os.environ.get("STALLS"))
STACKS_DIR = os.environ.get("STACKS")  # with STALLS: main-thread stack samples in the gaps, one file a run
RUNS = int(os.environ.get("RUNS", "5"))
BLOCKING = os.environ.get("BLOCKING") == "1"  # Quill with its default filter lists
COLOR = (0x2B, 0xB7, 0x7F)
PAGE = """<html><body style="margin:0;background:#2bb77f;height:100vh"><script>
addEventListener('load', () => fetch('/loaded' + location.search));</script></body></html>"""

loaded = set()
load_reports = None  # paths of load reports, from the server process

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/loaded"):
            load_reports.put(self.path)
        body = PAGE.encode()
        self.send_response(200); self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body))); self.end_headers(); self.wfile.write(body)
    def log_message(self, *args): pass

def descendants(pid):
    children, result = {}, [pid]
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    i = 0
    while i < len(result):
        result += children.get(result[i], []); i += 1
    return result

def pss_mib(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024

FRAMEBUFFER = os.path.join(os.environ.get("QUILL_XVFB_FBDIR", ""), "Xvfb_screen0")
POLL_SECONDS = 0.02 if os.path.exists(FRAMEBUFFER) else 0.05
SAMPLED_ROW_STEP = 10  # every tenth screen row: polling must cost the programs next to no CPU
framebuffer = None

def painted_fraction():
    # Fraction of the screen's pixels in exactly the page's colour (close enough for a solid fill).
    if os.path.exists(FRAMEBUFFER):
        return framebuffer_fraction()
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True).stdout
    if not raw:
        return 0.0
    return raw.count(bytes(COLOR)) / (len(raw) / 3)

def framebuffer_fraction():
    """Xvfb's screen as an XWD file, mapped: far cheaper than a screenshot."""
    global framebuffer
    if framebuffer is None:
        with open(FRAMEBUFFER, "rb") as f:
            framebuffer = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    order = "big" if int.from_bytes(framebuffer[0:4], "big") < 4096 else "little"
    field = lambda index: int.from_bytes(framebuffer[4 * index:4 * index + 4], order)
    start, height, bytes_per_line = field(0) + 12 * field(19), field(5), field(12)
    pattern, hits, rows = bytes(reversed(COLOR)), 0, range(0, height, SAMPLED_ROW_STEP)
    for row in rows:
        offset = start + row * bytes_per_line
        hits += framebuffer[offset:offset + bytes_per_line].count(pattern)
    return hits / (len(rows) * bytes_per_line / 4)

def private_home(prefix):
    """A fresh HOME with its own XDG directories, and the environment that points there."""
    home = tempfile.mkdtemp(prefix=prefix)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/d",
               XDG_CACHE_HOME=f"{home}/c", XDG_STATE_HOME=f"{home}/s")
    return home, env

def write_quill_session(home, url, tiles, bars_visible=False):
    """Quill's settings and a session of `tiles` tiles on the page; answers the settings directory."""
    settings = os.path.join(home, ".config", "com.larkspire.quillbrowser")
    os.makedirs(settings)
    with open(os.path.join(settings, "settings.json"), "w") as f:
        settings_json = {"layout": {"tiles": 9}, "theme": "light"}
        if not BLOCKING:
            # Like for like with the bare engine: in a fresh HOME the filter lists would be
            # compiled anew at every start (seconds of CPU beside the load); the start with
            # compiled lists is the blocking benchmark's.
            settings_json["contentBlocking"] = {"lists": []}
        json.dump(settings_json, f)
    with open(os.path.join(settings, "session.json"), "w") as f:
        json.dump({"workspaces": [{"tiles": [{"url": f"{url}?tile={i}"} for i in range(tiles)]}],
                   "barsVisible": bars_visible}, f)
    return settings

def one_run(program, tiles, port):
    while not load_reports.empty():
        load_reports.get()
    loaded.clear()
    url = f"http://127.0.0.1:{port}/page"
    home, env = private_home("quill-bench-")
    if program in ("quill", "quill-states", "quill-base"):
        settings = write_quill_session(home, url, tiles)
        if program == "quill-states":
            # The session and each tile's back/forward list as an earlier run left them.
            shutil.copytree(STATE_TEMPLATES[tiles], settings, dirs_exist_ok=True)
        command = [QUILL_BASE if program == "quill-base" else QUILL]
    else:
        command = [BARE, str(tiles), url, home]
        if program == "bare-cpu":
            env.update(BARE_NO_ACCELERATION="1", GSK_RENDERER="cairo")
    stall_report = os.path.join(home, "stalls.txt")
    if MEASURE_STALLS:
        env.update(LD_PRELOAD=STALL_PROBE, STALL_REPORT=stall_report)
        if STACKS_DIR:
            os.makedirs(STACKS_DIR, exist_ok=True)
            env.update(STALL_STACKS=os.path.join(STACKS_DIR, f"{program}-{tiles}-{time.time():.0f}.txt"))
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    loaded_at = None
    page_loads = 0  # every load event, so that a page loaded twice shows
    pss_loaded = pss_settled = float("nan")
    samples = []  # (seconds, fraction of the screen in the page's colour)
    deadline = start + 60
    while time.monotonic() < deadline:
        now = time.monotonic() - start
        samples.append((now, painted_fraction()))
        while not load_reports.empty():
            loaded.add(load_reports.get())
            page_loads += 1
        if loaded_at is None and len(loaded) >= tiles:
            loaded_at = time.monotonic() - start
            pss_loaded = pss_mib(process.pid)
        if loaded_at is not None and now >= loaded_at + 3:
            pss_settled = pss_mib(process.pid)
            break
        time.sleep(POLL_SECONDS)
    # Painted: the first moment the page's colour covers 95 % of what it covers once settled.
    final = samples[-1][1] if samples else 0
    painted_at = next((t for t, f in samples if final > 0 and f >= 0.95 * final), None)
    timeline = read_stall_timeline(stall_report, start) if MEASURE_STALLS else None
    longest_gap = longest_gap_until(timeline, loaded_at) if loaded_at else None
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill(); process.wait()
    shutil.rmtree(home, ignore_errors=True)
    # The X server may show the closed window's pixels for a moment: the next run must not
    # count them as its own.
    deadline = time.monotonic() + 5
    while painted_fraction() > 0.01 and time.monotonic() < deadline:
        time.sleep(POLL_SECONDS)
    return loaded_at, painted_at, pss_loaded, pss_settled, longest_gap, timeline, page_loads

# Per tile count: a settings directory holding the session and tile states a run of Quill wrote
# when it quit, for "quill-states" runs to start from.
STATE_TEMPLATES = {}

def prime_states(tiles, port):
    while not load_reports.empty():
        load_reports.get()
    home, env = private_home("quill-bench-states-")
    settings = write_quill_session(home, f"http://127.0.0.1:{port}/page", tiles)
    process = subprocess.Popen([QUILL], env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = set()
    deadline = time.monotonic() + 60
    while len(seen) < tiles and time.monotonic() < deadline:
        while not load_reports.empty():
            seen.add(load_reports.get())
        time.sleep(POLL_SECONDS)
    # Quill notes a tile's state a moment after its page has loaded, and again when it quits.
    time.sleep(2)
    process.send_signal(signal.SIGTERM)
    process.wait(20)
    states = os.path.join(settings, "tile-states")
    count = len(os.listdir(states)) if os.path.isdir(states) else 0
    if count != tiles:
        sys.exit(f"quill left {count} tile states for {tiles} tiles")
    template = tempfile.mkdtemp(prefix="quill-bench-template-")
    shutil.copy(os.path.join(settings, "session.json"), template)
    shutil.copytree(states, os.path.join(template, "tile-states"))
    shutil.rmtree(home, ignore_errors=True)
    deadline = time.monotonic() + 5
    while painted_fraction() > 0.01 and time.monotonic() < deadline:
        time.sleep(POLL_SECONDS)
    return template

def read_stall_timeline(report, launched):
    """The probe's report as seconds since launch: (first turn, [(end of gap, gap in ms)])."""
    first, gaps, start = None, [], None
    try:
        with open(report) as f:
            for line in f:
                key, value = line.split()[0], line.split()[1:]
                if key == "start":
                    start = float(value[0]) / 1000 - launched
                elif key == "first":
                    first = start + float(value[0]) / 1000
                else:
                    gaps.append((start + float(key) / 1000, float(value[0])))
    except (OSError, TypeError, IndexError, ValueError):
        return None
    return first, gaps

def longest_gap_until(timeline, until):
    """The longest main-loop gap (ms) that ended before `until` (seconds since launch)."""
    if timeline is None:
        return None
    return max([gap for at, gap in timeline[1] if at <= until], default=0.0)

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a", None
    return f"{statistics.median(values):7.2f} ({min(values):.2f}-{max(values):.2f})", statistics.median(values)

PLOT_PATH = os.environ.get("PLOT", os.path.join(ROOT, "bench", "launch_stalls_9_tiles.svg"))
PLOT_TILES = int(os.environ.get("PLOT_TILES", "9"))
PLOT_COLORS = {"quill": "#1c6bb0", "bare": "#b5651d", "bare-cpu": "#2e8b57"}

def plot_timelines(tiles, results, path):
    """One panel per program: every main-loop gap of over 16 ms as a bar over the time it lasted
    (height: its length), for the run with the median longest gap; the other runs' gaps faint."""
    width, panel_height, left, top, gap_between = 960, 170, 64, 40, 46
    programs = [p for p in results if any(r[5] for r in results[p])]
    if not programs:
        return
    runs = {p: [r for r in results[p] if r[5] and r[0]] for p in programs}
    end = max(r[0] for p in programs for r in runs[p]) * 1.05
    top_ms = max([gap for p in programs for r in runs[p] for _, gap in r[5][1]] + [60.0])
    top_ms = 50 * -(-top_ms // 50)
    plot_width = width - left - 20
    height = top + len(programs) * (panel_height + gap_between) + 10
    x = lambda seconds: left + plot_width * max(0.0, seconds) / end
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{left}" y="22" font-size="15">Main-loop gaps over 16 ms while {tiles} tiles '
           f'start (bar: how long the loop did not turn; dashed: all pages loaded)</text>']
    for index, program in enumerate(programs):
        y0 = top + index * (panel_height + gap_between) + 16
        y = lambda ms: y0 + panel_height - panel_height * min(ms, top_ms) / top_ms
        ordered = sorted(runs[program], key=lambda r: r[4] or 0)
        shown = ordered[len(ordered) // 2]
        color = PLOT_COLORS.get(program, "black")
        out.append(f'<text x="{left}" y="{y0 - 4}" font-weight="bold">{program}: longest gap until '
                   f'loaded {shown[4]:.0f} ms (median run of {len(ordered)}), loaded {shown[0]:.2f} s</text>')
        out.append(f'<rect x="{left}" y="{y0}" width="{plot_width}" height="{panel_height}" fill="none" stroke="#999"/>')
        for ms in range(0, int(top_ms) + 1, 50 if top_ms <= 300 else 100):
            out.append(f'<line x1="{left - 4}" x2="{left}" y1="{y(ms):.1f}" y2="{y(ms):.1f}" stroke="#999"/>'
                       f'<text x="{left - 6}" y="{y(ms) + 4:.1f}" text-anchor="end">{ms}</text>')
        out.append(f'<line x1="{left}" x2="{left + plot_width}" y1="{y(50):.1f}" y2="{y(50):.1f}" '
                   f'stroke="#c00" stroke-dasharray="2,3"/><text x="{left + plot_width - 4}" y="{y(50) - 3:.1f}" '
                   f'text-anchor="end" fill="#c00">50 ms</text>')
        for run in ordered:
            faint = run is not shown
            for at, gap in run[5][1]:
                if at - gap / 1000 > end:
                    continue
                x1, x2 = x(at - gap / 1000), x(min(at, end))
                out.append(f'<rect x="{x1:.1f}" y="{y(gap):.1f}" width="{max(x2 - x1, 1.0):.1f}" '
                           f'height="{y0 + panel_height - y(gap):.1f}" fill="{color}" '
                           f'fill-opacity="{0.12 if faint else 0.85}"/>')
        if shown[5][0] is not None:
            out.append(f'<line x1="{x(shown[5][0]):.1f}" x2="{x(shown[5][0]):.1f}" y1="{y0}" '
                       f'y2="{y0 + panel_height}" stroke="#666" stroke-dasharray="1,2"/>')
        out.append(f'<line x1="{x(shown[0]):.1f}" x2="{x(shown[0]):.1f}" y1="{y0}" y2="{y0 + panel_height}" '
                   f'stroke="black" stroke-dasharray="5,3"/>')
        for tenth in range(0, int(end * 10) + 1, 5 if end <= 6 else 10):
            out.append(f'<text x="{x(tenth / 10):.1f}" y="{y0 + panel_height + 14}" text-anchor="middle">'
                       f'{tenth / 10:.1f} s</text>')
        out.append(f'<text x="14" y="{y0 + panel_height / 2}" transform="rotate(-90 14 {y0 + panel_height / 2})" '
                   f'text-anchor="middle">gap (ms)</text>')
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print(f"plot: {path}")

def ensure_session_bus():
    """A desktop session always has a session bus, and WebKit's sandbox then starts a D-Bus proxy
    beside each web process; without one, GLib instead tries to start a bus each time a program
    asks for it, which no user sees. Starts a private bus for the run when there is none, unless
    SESSION_BUS=0 (the configuration of the earlier measurements)."""
    if os.environ.get("DBUS_SESSION_BUS_ADDRESS") or os.environ.get("SESSION_BUS") == "0":
        return
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    atexit.register(bus.terminate)

def main():
    ensure_session_bus()
    # The server runs in a process of its own: polling the screen here must not delay its answers.
    global load_reports
    load_reports = multiprocessing.Queue()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    multiprocessing.Process(target=server.serve_forever, daemon=True).start()
    header = f"{'tiles':>5} {'measure':<16} {'quill':>24}"
    for other in os.environ.get("PROGRAMS", "quill bare bare-cpu").split()[1:]:
        header += f" {other:>24} {'ratio':>7}"
    print(header)
    for tiles in [int(t) for t in os.environ.get("TILES", "1 4 9").split()]:
        # bare-cpu: the bare program drawing as Quill does without a GPU
        programs = tuple(os.environ.get("PROGRAMS", "quill bare bare-cpu").split())
        results = {program: [] for program in programs}
        if "quill-states" in programs:
            STATE_TEMPLATES[tiles] = prime_states(tiles, port)
        for _ in range(RUNS):
            for program in programs:  # side by side, alternating
                results[program].append(one_run(program, tiles, port))
        names = ["loaded (s)", "painted (s)", "PSS loaded (MiB)", "PSS +3 s (MiB)"]
        if MEASURE_STALLS:
            names.append("longest gap (ms)")
        if MEASURE_STALLS:
            # When the main loop first turned: what the program did before it runs in one go.
            names.append("first turn (s)")
            for program in programs:
                results[program] = [r + ((r[5][0] if r[5] else None),) for r in results[program]]
        value_index = lambda name, index: 7 if name == "first turn (s)" else index
        for index, name in enumerate(names):
            q, qm = summary([r[value_index(name, index)] for r in results[programs[0]]])
            line = f"{tiles:>5} {name:<16} {q:>24}"
            for other in programs[1:]:
                b, bm = summary([r[value_index(name, index)] for r in results[other]])
                ratio = f"{qm / bm:7.2f}" if qm and bm else "    n/a"
                line += f" {b:>24} {ratio}"
            print(line)
            sys.stdout.flush()
        if "quill-states" in programs:
            # A tile restored with its back/forward list must load its page once, as without.
            loads = [r[6] for r in results["quill-states"]]
            print(f"{tiles:>5} {'page loads':<16} quill-states runs: {loads} (tiles: {tiles})")
        if MEASURE_STALLS and tiles == PLOT_TILES:
            plot_timelines(tiles, results, PLOT_PATH)

if __name__ == "__main__":
    main()
