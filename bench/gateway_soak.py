#!/usr/bin/env python3
"""The office gateway under load while its sources hang: quotesite with the chain cboe,nasdaq,
each a stand-in on 127.0.0.1 that accepts and never answers, takes a 12-symbol real-time page
that holds ^VIX and ^RUT from many connections at once, each request a new connection whose
client gives up after 2 s (as wrk does). Meanwhile, and for a while after, another client on
another network asks /livez every 50 ms. Prints "name value" lines: the slowest /livez during
and after the load, the site's resident memory idle, at its peak and after, its CPU once the load
has stopped, and the pages answered. With --check, fails (exit 1) unless /livez always answered
within 50 ms, memory came back within 10% of idle and the site was idle after the load.

Usage: bench/gateway_soak.py QUOTESITE [--seconds 12] [--connections 50] [--after 60] [--check]
All traffic stays on 127.0.0.1; every run is bounded in time. See BENCHMARKS.md.
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from process_figures import cpu_seconds, rss_mib


HOST = "127.0.0.1"
PROBE_FROM = "127.0.1.2"  # another /24 than the load's
CLOCK = "2026-12-15T14:30:00-05:00"
PAGE = (b"/q/cq?s=IBM,MSFT,AAPL,KO,GE,T,XOM,JPM,PFE,INTC,%5EVIX,%5ERUT&d=e")
LIVEZ_LIMIT_MS = 50.0
MEMORY_SLACK = 1.10
IDLE_CPU_LIMIT = 0.02  # of one core


class Hanging:
    """A stand-in source that accepts every connection and never answers."""

    def __init__(self):
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind((HOST, 0))
        self.server.listen(1024)
        self.port = self.server.getsockname()[1]
        self.held = []
        self.closing = False
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while not self.closing:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            self.held.append(client)

    def close(self):
        self.closing = True
        self.server.close()
        for client in self.held:
            client.close()


def request(path):
    return b"GET " + path + b" HTTP/1.1\r\nHost: localhost\r\n\r\n"


def exchange(port, path, source=None, timeout=2.0):
    """Status and milliseconds of one exchange; status 0 when it failed or timed out."""
    started = time.monotonic()
    try:
        s = socket.socket()
        s.settimeout(timeout)
        if source:
            s.bind((source, 0))
        s.connect((HOST, port))
        s.sendall(request(path))
        reply = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            reply += chunk
        s.close()
        status = int(reply[9:12]) if reply.startswith(b"HTTP/1.") else 0
    except (OSError, ValueError):
        status = 0
    return status, (time.monotonic() - started) * 1000


def load(port, seconds, connections):
    """Runs in a process of its own: connections clients for seconds; prints what they got."""
    until = time.monotonic() + seconds
    counts = {}
    times = []
    lock = threading.Lock()

    def client():
        while time.monotonic() < until:
            status, took = exchange(port, PAGE)
            with lock:
                counts[status] = counts.get(status, 0) + 1
                times.append(took)

    threads = [threading.Thread(target=client) for _ in range(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    times.sort()
    print("load_pages %d" % len(times))
    print("load_pages_answered %d" % sum(n for s, n in counts.items() if s == 200))
    print("load_pages_given_up %d" % counts.get(0, 0))
    print("load_page_p50_ms %.1f" % (times[len(times) // 2] if times else 0))
    print("load_page_p99_ms %.1f" % (times[int(len(times) * 0.99)] if times else 0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("quotesite")
    parser.add_argument("--seconds", type=float, default=12)
    parser.add_argument("--connections", type=int, default=50)
    parser.add_argument("--after", type=float, default=60,
                        help="seconds watched after the load (memory is taken at their end)")
    parser.add_argument("--check", action="store_true", help="fail when a goal is missed")
    parser.add_argument("--load", type=int, help=argparse.SUPPRESS)  # the load's own process
    options = parser.parse_args()
    if options.load:
        load(options.load, options.seconds, options.connections)
        return 0

    nasdaq = Hanging()
    cboe = Hanging()
    history = tempfile.mkdtemp(prefix="quotesite-soak-")
    site = subprocess.Popen(
        [options.quotesite, "--listen", HOST + ":0", "--clock", CLOCK] +
        (["--no-history"] if os.environ.get("SOAK_NO_HISTORY") else
         ["--history-db", os.path.join(history, "history.sqlite")]) +
        ["--source", "cboe,nasdaq",
         "--upstream", "nasdaq=http://%s:%d" % (HOST, nasdaq.port),
         "--upstream", "cboe=http://%s:%d" % (HOST, cboe.port)],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        line = site.stdout.readline().decode()
        if not line.startswith("listening on "):
            print("bench/gateway_soak.py: the site did not start", file=sys.stderr)
            return 1
        port = int(line.rsplit(":", 1)[1])
        time.sleep(1)
        exchange(port, b"/livez", PROBE_FROM)
        idle_rss = rss_mib(site.pid)
        peak = idle_rss
        worst = {"during": 0.0, "after": 0.0}
        failed = {"during": 0, "after": 0}
        probes = {"during": 0, "after": 0}
        loader = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), options.quotesite,
             "--load", str(port), "--seconds", str(options.seconds),
             "--connections", str(options.connections)],
            stdout=subprocess.PIPE, text=True)
        phase = "during"
        load_ended = None
        cpu_from = None
        watch_until = None
        while True:
            status, took = exchange(port, b"/livez", PROBE_FROM)
            probes[phase] += 1
            worst[phase] = max(worst[phase], took)
            failed[phase] += 0 if status == 200 else 1
            peak = max(peak, rss_mib(site.pid))
            now = time.monotonic()
            if phase == "during" and loader.poll() is not None:
                phase = "after"
                load_ended = now
                watch_until = now + options.after
            if phase == "after" and cpu_from is None and now - load_ended >= options.after - 5:
                # The last five seconds of the watch: what the site does on its own by then.
                cpu_from = (now, cpu_seconds(site.pid))
            if phase == "after" and now >= watch_until:
                break
            time.sleep(0.05)
        idle_cpu = (cpu_seconds(site.pid) - cpu_from[1]) / (time.monotonic() - cpu_from[0])
        after_rss = rss_mib(site.pid)
        said = loader.stdout.read()
        print(said, end="")
        print("livez_during_max_ms %.1f" % worst["during"])
        print("livez_after_max_ms %.1f" % worst["after"])
        print("livez_failed %d of %d" % (failed["during"] + failed["after"],
                                          probes["during"] + probes["after"]))
        print("rss_idle_mib %.1f" % idle_rss)
        print("rss_peak_mib %.1f" % peak)
        print("rss_after_mib %.1f" % after_rss)
        print("cpu_after_load %.3f" % idle_cpu)
        ok = (max(worst.values()) <= LIVEZ_LIMIT_MS and failed["during"] + failed["after"] == 0
              and after_rss <= idle_rss * MEMORY_SLACK and idle_cpu <= IDLE_CPU_LIMIT)
        print("goals_met %s" % ("yes" if ok else "NO"))
        return 0 if ok or not options.check else 1
    finally:
        site.terminate()
        site.wait()
        nasdaq.close()
        cboe.close()
        shutil.rmtree(history, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
