#!/usr/bin/env python3
"""Workspaces benchmark: 36 tiles in 4 workspaces against 9 tiles in one, and the bare program.

1. Launch: Quill with 36 tiles restored in 4 workspaces of 9 (only the shown one starts) against
   Quill with 9 tiles in one and the bare program with 9 web views drawing as Quill does without
   a GPU ("bare-cpu"): loaded, painted, PSS at "loaded" and 3 s later (median of RUNS runs).
2. A scripted run of all four workspaces (WORKSPACE_RUN_SECONDS, 300 by default) with the sleep
   time shortened to its least, 1 minute ("sleepingTiles": {"afterMinutes": 1}): the workspaces
   are shown in turn with Ctrl+Alt+N every SWITCH_SECONDS at first, then left alone while the
   three not shown fall asleep, then a sleeping one and an awake one are shown again. The
   whole-tree PSS is sampled every second and drawn into bench/workspaces_memory.svg (PLOT=path);
   the time from each switch until the shown workspace's nine pages reported their load is printed,
   and the longest main-loop gap in the 3 s after each switch (bench/launch/stall_probe.so).
Run under an X display, pinned to two cores:
  QUILL_XVFB_FBDIR=$(mktemp -d) taskset -c 0,1 scripts/with-display python3 bench/launch/run_workspaces_bench.py
"""
import json, multiprocessing, os, shutil, signal, statistics, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_launch_bench as launch  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
RUN_SECONDS = float(os.environ.get("WORKSPACE_RUN_SECONDS", "300"))
SWITCH_SECONDS = float(os.environ.get("SWITCH_SECONDS", "15"))
PLOT_PATH = os.environ.get("PLOT", os.path.join(launch.ROOT, "bench", "workspaces_memory.svg"))
WORKSPACES, PER_WORKSPACE = 4, 9

def four_workspaces(sleep_minutes=15):
    def write(home, url, tiles, bars_visible=False):
        settings = os.path.join(home, ".config", "com.larkspire.quillbrowser")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.json"), "w") as f:
            json.dump({"layout": {"tiles": 9}, "theme": "light",
                       "sleepingTiles": {"afterMinutes": sleep_minutes}}, f)
        workspaces = [{"workspaceId": str(w),
                       "tiles": [{"url": f"{url}?ws={w}&tile={i}"} for i in range(PER_WORKSPACE)]}
                      for w in range(WORKSPACES)]
        with open(os.path.join(settings, "session.json"), "w") as f:
            json.dump({"activeWorkspaceId": "0", "workspaces": workspaces,
                       "barsVisible": bars_visible}, f)
        return settings
    return write

def launch_comparison(port):
    plain_writer = launch.write_quill_session
    results = {"quill-9": [], "quill-36": [], "bare-cpu": []}
    for _ in range(RUNS):
        launch.write_quill_session = plain_writer
        results["quill-9"].append(launch.one_run("quill", PER_WORKSPACE, port))
        launch.write_quill_session = four_workspaces()
        results["quill-36"].append(launch.one_run("quill", PER_WORKSPACE, port))
        results["bare-cpu"].append(launch.one_run("bare-cpu", PER_WORKSPACE, port))
    launch.write_quill_session = plain_writer
    print(f"{'measure':<18} {'quill-36 (4 ws)':>24} {'quill-9':>24} {'ratio':>6} {'bare-cpu 9':>24} {'ratio':>6}")
    for index, name in enumerate(["loaded (s)", "painted (s)", "PSS loaded (MiB)", "PSS +3 s (MiB)"]):
        q36, m36 = launch.summary([r[index] for r in results["quill-36"]])
        q9, m9 = launch.summary([r[index] for r in results["quill-9"]])
        b, mb = launch.summary([r[index] for r in results["bare-cpu"]])
        ratio = lambda a, c: f"{a / c:6.2f}" if a and c else "   n/a"
        print(f"{name:<18} {q36:>24} {q9:>24} {ratio(m36, m9)} {b:>24} {ratio(m36, mb)}")
    loads = [r[6] for r in results["quill-36"]]
    print(f"page loads at the start of quill-36 (9 expected): {loads}")
    sys.stdout.flush()
    return statistics.median([r[3] for r in results["quill-9"] if r[3] == r[3]] or [float("nan")])

def scripted_run(port):
    while not launch.load_reports.empty():
        launch.load_reports.get()
    home, env = launch.private_home("quill-bench-ws-")
    four_workspaces(sleep_minutes=1)(home, f"http://127.0.0.1:{port}/page", 0)
    stall_report = os.path.join(home, "stalls.txt")
    env.update(LD_PRELOAD=launch.STALL_PROBE, STALL_REPORT=stall_report)
    start = time.monotonic()
    process = subprocess.Popen([launch.QUILL], env=env, cwd=home, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # (when, workspace, what): the visits, then quiet while the others sleep, then two returns.
    quiet_until = WORKSPACES * SWITCH_SECONDS + 60 + 45
    plan = [(SWITCH_SECONDS * (i + 1), (i + 1) % WORKSPACES, "first showing" if i < WORKSPACES - 1
             else "awake again") for i in range(WORKSPACES)]
    plan += [(quiet_until, 2, "asleep, woken"), (quiet_until + 30, 0, "awake, shown again")]
    samples, events, reports, timed = [], [], [], []  # reports: (seconds, path)
    while time.monotonic() - start < RUN_SECONDS:
        now = time.monotonic() - start
        samples.append((now, launch.pss_mib(process.pid)))
        while not launch.load_reports.empty():
            reports.append((time.monotonic() - start, launch.load_reports.get()))
        if plan and now >= plan[0][0]:
            when, workspace, what = plan.pop(0)
            subprocess.run(["xdotool", "key", f"ctrl+alt+{workspace + 1}"], check=False)
            events.append((now, f"workspace {workspace + 1}: {what}"))
            # An awake workspace loads nothing: only showings that load are timed.
            if what in ("first showing", "asleep, woken"):
                timed.append((workspace, now, what))
        time.sleep(1)
    while not launch.load_reports.empty():
        reports.append((time.monotonic() - start, launch.load_reports.get()))
    timeline = launch.read_stall_timeline(stall_report, start)
    gaps = timeline[1] if timeline else []
    switches = []
    for workspace, at, what in timed:
        after = sorted(t for t, path in reports if t >= at and f"ws={workspace}&" in path)
        if len(after) >= PER_WORKSPACE:
            switches.append((what, workspace + 1, after[PER_WORKSPACE - 1] - at))
    # The longest main-loop gap in the 3 s after each switch, loading or not.
    for at, label in events:
        longest = max([gap for end, gap in gaps if at <= end <= at + 3], default=0.0)
        print(f"{label}: longest main-loop gap in the 3 s after the key {longest:.0f} ms")
    page_loads = len(reports)
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(20)
    except subprocess.TimeoutExpired:
        process.kill(); process.wait()
    shutil.rmtree(home, ignore_errors=True)
    return samples, events, switches, page_loads, quiet_until

def plot(samples, events, reference, path):
    width, height, left, top, bottom = 960, 420, 70, 50, 40
    end = max(t for t, _ in samples)
    most = max([m for _, m in samples] + [reference or 0]) * 1.1
    x = lambda t: left + (width - left - 20) * t / end
    y = lambda m: top + (height - top - bottom) * (1 - m / most)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{left}" y="22" font-size="15">Whole-tree PSS (MiB), 36 tiles in 4 workspaces, sleep time 1 min (scripted, {end:.0f} s)</text>']
    for mib in range(0, int(most) + 1, 100):
        out.append(f'<line x1="{left}" x2="{width - 20}" y1="{y(mib):.1f}" y2="{y(mib):.1f}" stroke="#eee"/>'
                   f'<text x="{left - 6}" y="{y(mib) + 4:.1f}" text-anchor="end">{mib}</text>')
    if reference:
        out.append(f'<line x1="{left}" x2="{width - 20}" y1="{y(reference):.1f}" y2="{y(reference):.1f}" stroke="#c00" stroke-dasharray="4,3"/>'
                   f'<text x="{width - 24}" y="{y(reference) - 4:.1f}" text-anchor="end" fill="#c00">9 tiles in one workspace: {reference:.0f} MiB</text>'
                   f'<line x1="{left}" x2="{width - 20}" y1="{y(reference * 1.3):.1f}" y2="{y(reference * 1.3):.1f}" stroke="#c80" stroke-dasharray="2,3"/>'
                   f'<text x="{width - 24}" y="{y(reference * 1.3) - 4:.1f}" text-anchor="end" fill="#c80">1.3 × that</text>')
    points = " ".join(f"{x(t):.1f},{y(m):.1f}" for t, m in samples)
    out.append(f'<polyline points="{points}" fill="none" stroke="#1c6bb0" stroke-width="2"/>')
    for index, (t, label) in enumerate(events):
        out.append(f'<line x1="{x(t):.1f}" x2="{x(t):.1f}" y1="{top}" y2="{height - bottom}" stroke="#666" stroke-dasharray="1,3"/>'
                   f'<text x="{x(t) + 3:.1f}" y="{top + 12 + 13 * (index % 3)}" fill="#444">{label}</text>')
    for seconds in range(0, int(end) + 1, 30):
        out.append(f'<text x="{x(seconds):.1f}" y="{height - bottom + 16}" text-anchor="middle">{seconds} s</text>')
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print(f"plot: {path}")

def main():
    launch.ensure_session_bus()
    launch.load_reports = multiprocessing.Queue()
    server = launch.http.server.ThreadingHTTPServer(("127.0.0.1", 0), launch.Handler)
    port = server.server_address[1]
    multiprocessing.Process(target=server.serve_forever, daemon=True).start()
    # RUNS=0 skips the launch comparison; REFERENCE then gives the 9-tile PSS (MiB) to compare with.
    reference = launch_comparison(port) if RUNS > 0 else float(os.environ.get("REFERENCE", "0")) or None
    samples, events, switches, page_loads, quiet_until = scripted_run(port)
    for what, workspace, seconds in switches:
        print(f"switch to workspace {workspace} ({what}): its 9 pages loaded after {seconds:.2f} s")
    asleep = [m for t, m in samples if quiet_until - 10 <= t < quiet_until]
    if asleep:
        ratio = f" = {statistics.median(asleep) / reference:.2f} x the 9-tile launch" if reference else ""
        print(f"PSS with three workspaces asleep: {statistics.median(asleep):.1f} MiB{ratio}")
    print(f"peak PSS {max(m for _, m in samples):.1f} MiB; page loads in the run: {page_loads} "
          f"(36 first showings + 9 wakes expected)")
    plot(samples, events, reference, PLOT_PATH)

if __name__ == "__main__":
    main()
