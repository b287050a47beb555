#!/usr/bin/env python3
"""Launch benchmark: Quill Browser against the bare program, side by side, on this machine.

For 1, 4 and 9 tiles, each program starts with the same page in every tile (Quill from a session
file in a fresh HOME). "loaded": every tile's page reported its load event to the local server.
"painted": the page's colour covers the expected area of the X screen (polled). Memory: PSS over
the whole process tree at "loaded" and 3 s later. Prints median (min-max) and Quill/bare ratios.
With STALLS=1, both programs get bench/launch/stall_probe.so preloaded and the longest gap
between two turns of their main loop until all pages loaded is reported too.
Run under an X display: QUILL_XVFB_FBDIR=$(mktemp -d) scripts/with-display python3 bench/launch/run_launch_bench.py
(with QUILL_XVFB_FBDIR the screen is read from Xvfb's frame-buffer file; otherwise with ImageMagick's import).
"""
import http.server, json, mmap, multiprocessing, os, shutil, signal, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("QUILL_BUILD_DIR", os.path.join(ROOT, "build"))
QUILL = os.path.join(BUILD, "quill-browser")
BARE = os.path.join(BUILD, "bench", "launch", "bare_webviews")
STALL_PROBE = os.path.join(BUILD, "bench", "launch", "stall_probe.so")
MEASURE_STALLS = bool(os.environ.get("STALLS"))
RUNS = int(os.environ.get("RUNS", "5"))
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

def one_run(program, tiles, port):
    while not load_reports.empty():
        load_reports.get()
    loaded.clear()
    url = f"http://127.0.0.1:{port}/page"
    home = tempfile.mkdtemp(prefix="quill-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/d", XDG_CACHE_HOME=f"{home}/c", XDG_STATE_HOME=f"{home}/s")
    if program == "quill":
        settings = os.path.join(home, ".config", "com.larkspire.quillbrowser")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.json"), "w") as f:
            json.dump({"layout": {"tiles": 9}, "theme": "light"}, f)
        with open(os.path.join(settings, "session.json"), "w") as f:
            json.dump({"workspaces": [{"tiles": [{"url": f"{url}?tile={i}"} for i in range(tiles)]}], "barsVisible": False}, f)
        command = [QUILL]
    else:
        command = [BARE, str(tiles), url, home]
        if program == "bare-cpu":
            env.update(BARE_NO_ACCELERATION="1", GSK_RENDERER="cairo")
    stall_report = os.path.join(home, "stalls.txt")
    if MEASURE_STALLS:
        env.update(LD_PRELOAD=STALL_PROBE, STALL_REPORT=stall_report)
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    loaded_at = None
    pss_loaded = pss_settled = float("nan")
    samples = []  # (seconds, fraction of the screen in the page's colour)
    deadline = start + 60
    while time.monotonic() < deadline:
        now = time.monotonic() - start
        samples.append((now, painted_fraction()))
        while not load_reports.empty():
            loaded.add(load_reports.get())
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
    longest_gap = longest_gap_until(stall_report, start + loaded_at) if MEASURE_STALLS and loaded_at else None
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
    return loaded_at, painted_at, pss_loaded, pss_settled, longest_gap

def longest_gap_until(report, until):
    """The longest main-loop gap (ms) that ended before `until` (monotonic seconds)."""
    longest = 0.0
    try:
        with open(report) as f:
            for line in f:
                at_ms, gap_ms = map(float, line.split())
                if at_ms / 1000 <= until:
                    longest = max(longest, gap_ms)
    except OSError:
        return None
    return longest

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a", None
    return f"{statistics.median(values):7.2f} ({min(values):.2f}-{max(values):.2f})", statistics.median(values)

def main():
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
        for _ in range(RUNS):
            for program in programs:  # side by side, alternating
                results[program].append(one_run(program, tiles, port))
        names = ["loaded (s)", "painted (s)", "PSS loaded (MiB)", "PSS +3 s (MiB)"]
        if MEASURE_STALLS:
            names.append("longest gap (ms)")
        for index, name in enumerate(names):
            q, qm = summary([r[index] for r in results["quill"]])
            line = f"{tiles:>5} {name:<16} {q:>24}"
            for other in programs[1:]:
                b, bm = summary([r[index] for r in results[other]])
                ratio = f"{qm / bm:7.2f}" if qm and bm else "    n/a"
                line += f" {b:>24} {ratio}"
            print(line)
            sys.stdout.flush()

if __name__ == "__main__":
    main()
