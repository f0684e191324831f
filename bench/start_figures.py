#!/usr/bin/env python3
"""The two start-up figures of the hand-over to the window program, measured on a built tree.

--print: `Ticklane --print` of a 2000-symbol portfolio against curl fetching the same request
paths from the same quotesite (as scripts/bench measures it; goal ratio <= 1.15).
Window start: from starting the program to the capture file of a one-symbol --load, through
`Ticklane` (which hands over) and through `ticklane-window` started directly.

Usage: bench/start_figures.py BUILD_DIR [RUNS]. BUILD_DIR needs Ticklane, ticklane-window,
quotesite and bench/bench_request_paths (-DTICKLANE_BENCH=ON). All traffic stays on 127.0.0.1.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYMBOLS = 2000
CYCLED = 640  # a multiple of 20, so that no batch names a symbol twice
CLOCK = "2026-12-15T14:30:00-05:00"
START_TIMEOUT_S = 60


def listed_symbols():
    symbols = []
    with open(os.path.join(ROOT, "quotesite", "listings.csv")) as listing:
        next(listing)
        for line in listing:
            fields = line.rstrip("\n").split(",")
            # As scripts/bench: listed, no sixth field, at most five letters.
            if fields[0].startswith("#") or (len(fields) > 5 and fields[5] != ""):
                continue
            if len(fields[0]) <= 5:
                symbols.append(fields[0])
    return symbols[:CYCLED]


def start_site(build, work):
    site = subprocess.Popen(
        [os.path.join(build, "quotesite", "quotesite"), "--listen", "127.0.0.1:0", "--seed", "7",
         "--clock", CLOCK, "--listings", os.path.join(ROOT, "quotesite", "listings.csv")],
        stdout=subprocess.PIPE, stderr=open(os.path.join(work, "site.log"), "w"), text=True)
    line = site.stdout.readline().strip()
    if not line.startswith("listening on "):
        site.kill()
        sys.exit("start_figures: quotesite did not start")
    return site, line[len("listening on "):]


def timed_run(command, cwd):
    started = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=120)
    return (time.perf_counter() - started) * 1000


def window_start(command, cwd, capture):
    """Milliseconds from the start to a complete capture line of the one-symbol load."""
    if os.path.exists(capture):
        os.remove(capture)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    started = time.perf_counter()
    window = subprocess.Popen(command, cwd=cwd, env=environment, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    elapsed = None
    while time.perf_counter() - started < START_TIMEOUT_S:
        try:
            with open(capture) as lines:
                if lines.read().endswith("\n"):
                    elapsed = (time.perf_counter() - started) * 1000
                    break
        except FileNotFoundError:
            pass
        time.sleep(0.0005)
    window.terminate()
    window.wait(timeout=30)
    if elapsed is None:
        sys.exit("start_figures: the window did not load")
    return elapsed


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 9
    program = os.path.join(build, "app", "Ticklane")
    window_program = os.path.join(build, "app", "ticklane-window")
    with tempfile.TemporaryDirectory() as work:
        site, host = start_site(build, work)
        try:
            symbols = listed_symbols()
            portfolio = [symbols[i % len(symbols)] for i in range(SYMBOLS)]
            with open(os.path.join(work, "portfolio.txt"), "w") as out:
                out.write("\n".join(portfolio) + "\n")
            with open(os.path.join(work, "input.txt"), "w") as out:
                out.write("IBM\n")
            paths = subprocess.run(
                [os.path.join(build, "bench", "bench_request_paths"),
                 os.path.join(work, "portfolio.txt")],
                check=True, capture_output=True, text=True).stdout.split()
            urls = ["http://" + host + path for path in paths]
            curl = ["curl", "-s", "-S", "--max-time", "60", "-H", "Connection: close"] + urls
            listing = [program, "--quote-host", host, "--print", "portfolio.txt"]
            printed, fetched = [], []
            for _ in range(runs):
                printed.append(timed_run(listing, work))
                fetched.append(timed_run(curl, work))
            capture = os.path.join(work, "input_data_qt1.txt")
            load = ["--quote-host", host, "--load", "input.txt"]
            handed, direct = [], []
            for _ in range(runs):
                handed.append(window_start([program] + load, work, capture))
                if os.path.exists(window_program):  # not in a tree of one program
                    direct.append(window_start([window_program] + load, work, capture))
        finally:
            site.terminate()
            site.wait(timeout=30)
    print_ms, curl_ms = statistics.median(printed), statistics.median(fetched)
    print(f"--print {SYMBOLS} symbols: {print_ms:.1f} ms; curl, same {len(urls)} paths: "
          f"{curl_ms:.1f} ms; ratio {print_ms / curl_ms:.2f} (medians of {runs})")
    handed_ms = statistics.median(handed)
    print(f"window start to a one-symbol load: Ticklane {handed_ms:.1f} ms (median of {runs})")
    if direct:
        direct_ms = statistics.median(direct)
        print(f"  ticklane-window started directly {direct_ms:.1f} ms; the hand-over "
              f"{handed_ms - direct_ms:+.1f} ms")


if __name__ == "__main__":
    main()
