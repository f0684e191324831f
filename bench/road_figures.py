#!/usr/bin/env python3
"""The figures of a load's road, side by side in one run against one quote site:

1. --print of a 2000-symbol portfolio against a minimal C client (bench/minimal_client.c)
   fetching the same 100 pages, each on a new connection: alternating runs, the median wall time
   of each and their ratio (goal <= 1.3). Before a figure is printed, the site's access log must
   show that both were served the same pages with the same byte counts.
2. With DISPLAY set (a real X server with a window manager), the window: click to the last row
   painted of the same portfolio, first load and later loads (window_bench --paint), against the
   --print median of the same run (goal <= 1.2). The window must have stored all 2000 rows.
3. With DISPLAY set, the window's start: from starting the program to its first flush of window
   contents to the X server (bench_first_flush, preloaded into every program alike), for
   ticklane-window, for Ticklane (which hands over to it) and for the anchor, a minimal Qt
   Widgets program showing 2000 rows (bench_minimal_qt_table, which must say it holds them);
   alternating runs, medians and ratios (goal <= 1.2).

All traffic stays on 127.0.0.1. Usage: bench/road_figures.py BUILD_DIR [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

CLOCK = "2026-12-15T14:30:00-05:00"
SEED = "7"
SYMBOLS = 2000
CYCLED = 640  # a multiple of 20, so that no batch names a symbol twice


def listed_symbols(root):
    symbols = []
    with open(os.path.join(root, "quotesite", "listings.csv")) as listing:
        for number, line in enumerate(listing):
            fields = line.rstrip("\n").split(",")
            if number == 0 or line.startswith("#") or fields[0] == "symbol":
                continue
            status = fields[5] if len(fields) > 5 else ""
            if status == "" and len(fields[0]) <= 5:
                symbols.append(fields[0])
    return symbols[:CYCLED]


def served(log, start, end):
    """The (path, bytes) of each answer the site logged between two offsets of its log."""
    with open(log) as f:
        f.seek(start)
        lines = f.read(end - start).splitlines()
    answers = []
    for line in lines:
        request = line.split('"')[1]
        answers.append((request.split(" ")[1], int(line.rsplit(" ", 1)[-1])))
    return sorted(answers)


def timed(command, cwd):
    started = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=120)
    elapsed = (time.perf_counter() - started) * 1000.0
    if result.returncode != 0:
        sys.exit("road_figures: %s failed: %s" % (command[0], result.stderr.decode()[-400:]))
    return elapsed, result.stdout


def first_flush_ms(command, build, cwd, home):
    """Milliseconds from starting the command to its first flush of window contents."""
    mark = os.path.join(cwd, "first_flush")
    if os.path.exists(mark):
        os.remove(mark)
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", HOME=home, FIRST_FLUSH_FILE=mark,
                       LD_PRELOAD=os.path.join(build, "bench", "libbench_first_flush.so"))
    started = time.monotonic_ns()
    program = subprocess.Popen(command, cwd=cwd, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    try:
        while not (os.path.exists(mark) and os.path.getsize(mark) > 0):
            if time.monotonic_ns() - started > 30e9 or program.poll() is not None:
                sys.exit("road_figures: %s showed no window" % command[0])
            time.sleep(0.0005)
        time.sleep(0.005)  # the probe's line is whole
        with open(mark) as flushed:
            elapsed = (int(flushed.read()) - started) / 1e6
    finally:
        program.terminate()
        out, _ = program.communicate(timeout=30)
    return elapsed, out


def start_figures(build, work, address, runs):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    programs = {
        "minimal Qt table": [os.path.join(build, "bench", "bench_minimal_qt_table")],
        "ticklane-window": [os.path.join(build, "app", "ticklane-window"), "--quote-host",
                            address],
        "Ticklane": [os.path.join(build, "app", "Ticklane"), "--quote-host", address],
    }
    times = {name: [] for name in programs}
    for run in range(runs + 1):
        for name, command in programs.items():
            elapsed, out = first_flush_ms(command, build, work, home)
            if name == "minimal Qt table" and out.split() != ["rows", str(SYMBOLS)]:
                sys.exit("road_figures: the anchor did not show %d rows" % SYMBOLS)
            if run > 0:  # the first round warms the caches of the libraries and the fonts
                times[name].append(elapsed)
    anchor = statistics.median(times["minimal Qt table"])
    print("minimal Qt table of %d rows, start to first paint: median %.1f ms (min %.1f)"
          % (SYMBOLS, anchor, min(times["minimal Qt table"])))
    for name in ("ticklane-window", "Ticklane"):
        ours = statistics.median(times[name])
        print("%s, start to first paint: median %.1f ms (min %.1f), ratio %.2f (goal <= 1.2)"
              % (name, ours, min(times[name]), ours / anchor))


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    work = tempfile.mkdtemp()
    log = os.path.join(work, "access.log")
    site = subprocess.Popen([os.path.join(build, "quotesite", "quotesite"), "--listen",
                             "127.0.0.1:0", "--seed", SEED, "--clock", CLOCK, "--access-log", log],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        address = site.stdout.readline().strip().split(" ")[-1]
        host, port = address.split(":")
        symbols = listed_symbols(root)
        with open(os.path.join(work, "portfolio.txt"), "w") as portfolio:
            for i in range(SYMBOLS):
                portfolio.write(symbols[i % len(symbols)] + "\n")
        paths = subprocess.run([os.path.join(build, "bench", "bench_request_paths"),
                                os.path.join(work, "portfolio.txt")], stdout=subprocess.PIPE,
                               check=True).stdout
        ticklane = [os.path.join(build, "app", "Ticklane"), "--quote-host", address, "--print",
                    "portfolio.txt"]
        client = [os.path.join(build, "bench", "bench_minimal_client"), host, port]
        ours, anchor = [], []
        for run in range(runs):
            start = os.path.getsize(log) if os.path.exists(log) else 0
            elapsed, out = timed(ticklane, work)
            if b"symbol not found" in out:
                sys.exit("road_figures: a symbol was not found")
            mid = os.path.getsize(log)
            started = time.perf_counter()
            result = subprocess.run(client, input=paths, stdout=subprocess.PIPE, check=True,
                                    timeout=120)
            client_ms = (time.perf_counter() - started) * 1000.0
            if run == 0:
                # The anchor must have been served exactly what --print was.
                ours_answers = served(log, start, mid)
                anchor_answers = served(log, mid, os.path.getsize(log))
                if ours_answers != anchor_answers or len(ours_answers) != 100:
                    sys.exit("road_figures: the anchor was not served the same pages (%d and %d)"
                             % (len(ours_answers), len(anchor_answers)))
                total = sum(b for _, b in ours_answers)
                print("served to each side: %d pages, %d bytes" % (len(ours_answers), total))
            ours.append(elapsed)
            anchor.append(client_ms)
        print("load average: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        o, a = statistics.median(ours), statistics.median(anchor)
        print("--print 2000 symbols: median %.1f ms (min %.1f)" % (o, min(ours)))
        print("minimal C client, same 100 pages: median %.1f ms (min %.1f)" % (a, min(anchor)))
        print("ratio: %.2f (goal <= 1.3)" % (o / a))
        if os.environ.get("DISPLAY"):
            environment = dict(os.environ, QT_QPA_PLATFORM="xcb")
            result = subprocess.run(
                [os.path.join(build, "bench", "window_bench"), "--quote-host", address,
                 "--portfolio", os.path.join(work, "portfolio.txt"), "--runs", str(runs),
                 "--paint", "1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                env=environment, timeout=600)
            figures = dict(line.split(" ", 1) for line in result.stdout.splitlines())
            if result.returncode != 0 or figures.get("window_rows") != str(SYMBOLS):
                sys.exit("road_figures: the window did not load all %d rows" % SYMBOLS)
            first = float(figures["window_first_load_painted_ms"])
            later = float(figures["window_later_load_painted_ms"])
            print("window, click to last row painted, first load: %.1f ms, ratio %.2f (goal <= 1.2)"
                  % (first, first / o))
            print("window, click to last row painted, later loads: %.1f ms, ratio %.2f (goal <= 1.2)"
                  % (later, later / o))
            start_figures(build, work, address, runs)
            print("load average after: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        site.terminate()
        site.wait()


if __name__ == "__main__":
    main()
