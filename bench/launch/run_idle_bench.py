#!/usr/bin/env python3
"""Idle benchmark: what Quill Browser and the bare program cost while nothing happens.

Each program starts with 9 tiles (Quill from a session file, bars hidden, as the launch benchmark
does) and is measured once every page has loaded and a settling time has passed, in three
scenes: "static" (9 still pages), "animation" (the first page shows a CSS spinner, the others
are still) and "minimized" (9 still pages, the window minimized). For each: CPU seconds per
minute and wake-ups per second (voluntary context switches of every thread) of the whole process
tree and of the UI process alone. Prints median (min-max) over RUNS runs and Quill / bare ratios.
Run under an X display with a window manager (for minimizing), pinned to two cores:
taskset -c 0,1 scripts/with-display python3 bench/launch/run_idle_bench.py
(RUNS=3, IDLE_SECONDS=60, SETTLE_SECONDS=15, SCENES="static animation minimized",
PROGRAMS="quill bare-cpu").
"""
import http.server, multiprocessing, os, shutil, signal, statistics, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_launch_bench as launch  # noqa: E402  (the server, session and process-tree helpers)

RUNS = int(os.environ.get("RUNS", "3"))
MEASURED_SECONDS = float(os.environ.get("IDLE_SECONDS", "60"))
SETTLE_SECONDS = float(os.environ.get("SETTLE_SECONDS", "15"))
TILES = 9
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
SPINNER_PAGE = """<html><body style="margin:0;background:#2bb77f;height:100vh">
<style>@keyframes turn { to { transform: rotate(360deg) } }
div { width: 40px; height: 40px; margin: 40px; border: 6px solid #fff; border-top-color: #135;
border-radius: 50%; animation: turn 1s linear infinite }</style><div></div><script>
addEventListener('load', () => fetch('/loaded' + location.search));</script></body></html>"""


class Handler(launch.Handler):
    def do_GET(self):
        if self.path.startswith("/spin") and "tile=0" in self.path:
            body = SPINNER_PAGE.encode()
            self.send_response(200); self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body))); self.end_headers(); self.wfile.write(body)
            return
        super().do_GET()


def threads_of(pid):
    try:
        return [f"/proc/{pid}/task/{t}" for t in os.listdir(f"/proc/{pid}/task")]
    except OSError:
        return []


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime
    except OSError:
        return 0


def wake_ups(pid):
    """Voluntary context switches per thread."""
    counts = {}
    for thread in threads_of(pid):
        try:
            with open(f"{thread}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        counts[thread] = int(line.split()[1])
        except OSError:
            pass
    return counts


def snapshot(root):
    """CPU ticks and wake-ups per process of the tree."""
    return {pid: (cpu_ticks(pid), wake_ups(pid)) for pid in launch.descendants(root)}


def difference(before, after, pids):
    """CPU seconds and wake-ups over the interval, counting processes and threads present at both
    ends (a thread that ended meanwhile takes its counts with it)."""
    cpu = wakes = 0
    for pid in pids:
        if pid in before and pid in after:
            cpu += after[pid][0] - before[pid][0]
            wakes += sum(count - before[pid][1].get(thread, count)
                         for thread, count in after[pid][1].items())
    return cpu / CLOCK_TICKS, wakes


def minimize(pid):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            for window in found:
                subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True)
            return
        time.sleep(0.1)
    sys.exit(f"no window of process {pid} to minimize")


def one_run(program, scene, port):
    while not launch.load_reports.empty():
        launch.load_reports.get()
    path = "spin" if scene == "animation" else "page"
    url = f"http://127.0.0.1:{port}/{path}"
    home, env = launch.private_home("quill-idle-bench-")
    if program == "quill":
        launch.write_quill_session(home, url, TILES)
        command = [launch.QUILL]
    else:
        command = [launch.BARE, str(TILES), url, home]
        if program == "bare-cpu":
            env.update(BARE_NO_ACCELERATION="1", GSK_RENDERER="cairo")
    process = subprocess.Popen(command, env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = set()
    deadline = time.monotonic() + 60
    while len(seen) < TILES and time.monotonic() < deadline:
        while not launch.load_reports.empty():
            seen.add(launch.load_reports.get())
        time.sleep(0.05)
    if len(seen) < TILES:
        sys.exit(f"{program}: {len(seen)} of {TILES} pages loaded")
    if scene == "minimized":
        minimize(process.pid)
    time.sleep(SETTLE_SECONDS)
    before = snapshot(process.pid)
    time.sleep(MEASURED_SECONDS)
    after = snapshot(process.pid)
    tree_cpu, tree_wakes = difference(before, after, after.keys())
    ui_cpu, ui_wakes = difference(before, after, [process.pid])
    if os.environ.get("IDLE_DETAIL"):
        for pid in after:
            cpu, wakes = difference(before, after, [pid])
            try:
                name = open(f"/proc/{pid}/comm").read().strip()
            except OSError:
                name = "?"
            print(f"  {program} {scene} {pid} {name}: {cpu:.2f} s, {wakes / MEASURED_SECONDS:.1f} wake-ups/s")
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill(); process.wait()
    shutil.rmtree(home, ignore_errors=True)
    per_minute = 60 / MEASURED_SECONDS
    return (tree_cpu * per_minute, tree_wakes / MEASURED_SECONDS,
            ui_cpu * per_minute, ui_wakes / MEASURED_SECONDS)


def summary(values):
    return f"{statistics.median(values):7.2f} ({min(values):.2f}-{max(values):.2f})", statistics.median(values)


def main():
    launch.ensure_session_bus()
    launch.load_reports = multiprocessing.Queue()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    multiprocessing.Process(target=server.serve_forever, daemon=True).start()
    programs = os.environ.get("PROGRAMS", "quill bare-cpu").split()
    header = f"{'scene':<10} {'measure':<22} {programs[0]:>22}"
    for other in programs[1:]:
        header += f" {other:>22} {'ratio':>7}"
    print(f"{MEASURED_SECONDS:.0f} s measured after {SETTLE_SECONDS:.0f} s settling, {RUNS} runs, {TILES} tiles")
    print(header)
    names = ["tree CPU s/min", "tree wake-ups/s", "UI CPU s/min", "UI wake-ups/s"]
    for scene in os.environ.get("SCENES", "static animation minimized").split():
        results = {program: [] for program in programs}
        for _ in range(RUNS):
            for program in programs:  # side by side, alternating
                results[program].append(one_run(program, scene, port))
        for index, name in enumerate(names):
            first, first_median = summary([r[index] for r in results[programs[0]]])
            line = f"{scene:<10} {name:<22} {first:>22}"
            for other in programs[1:]:
                text, median = summary([r[index] for r in results[other]])
                ratio = f"{first_median / median:7.2f}" if median else "    n/a"
                line += f" {text:>22} {ratio}"
            print(line)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
