#!/usr/bin/env python3
"""The quote site serving a large price file: its resident memory against the file's size after
the start and through reloads (a new file renamed over it, and one rewritten in place), and the
slowest page while the file is read again. Prints "name value" lines; see BENCHMARKS.md.

Usage: bench/price_file.py QUOTESITE [SYMBOLS] [RELOADS]
All traffic stays on 127.0.0.1; every run is bounded in time.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

from process_figures import rss_mib


CLOCK = "2026-12-15T14:30:00-05:00"


def write_prices(path, symbols, version):
    with open(path, "w") as out:
        out.write("symbol,price\n")
        out.writelines("S%06d,%d.%02d\n" % (i, 10 + (i + version) % 900, i % 100)
                       for i in range(symbols))


def page(port):
    """One page of two symbols; its time in ms and its price of the last symbol."""
    started = time.monotonic()
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(b"GET /q/cq?s=S000001,S000002&d=v1 HTTP/1.1\nHost: localhost\n\n")
    chunks = []
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        chunks.append(chunk)
    s.close()
    return (time.monotonic() - started) * 1000, b"".join(chunks)


def main():
    binary = sys.argv[1]
    symbols = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    reloads = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    folder = tempfile.mkdtemp(prefix="quotesite-prices-")
    prices = os.path.join(folder, "prices.csv")
    write_prices(prices, symbols, 0)
    size_mib = os.path.getsize(prices) / 1048576.0
    site = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--clock", CLOCK,
                             "--no-history", "--source", "csv:" + prices],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        line = site.stdout.readline().decode()
        if not line.startswith("listening on "):
            print("bench/price_file.py: the site did not start", file=sys.stderr)
            return 1
        port = int(line.rsplit(":", 1)[1])
        time.sleep(1)
        idle = max(page(port)[0] for _ in range(20))
        start_rss = rss_mib(site.pid)
        peak = start_rss
        slowest = 0.0
        for version in range(1, reloads + 1):
            # Every other reload rewrites the file in place, as a careless writer does; the others
            # write a new file and rename it over the price file.
            in_place = version % 2 == 0
            target = prices if in_place else prices + ".new"
            writer = subprocess.Popen([sys.executable, "-c",
                                       "import sys; sys.path.insert(0, %r); import price_file; "
                                       "price_file.write_prices(%r, %d, %d)" % (
                                           os.path.dirname(os.path.abspath(__file__)), target,
                                           symbols, version)])
            expected = b"%d.%02d" % (10 + (2 + version) % 900, 2)
            deadline = time.monotonic() + 60
            renamed = in_place
            while time.monotonic() < deadline:
                if writer.poll() is not None and not renamed:
                    os.rename(target, prices)
                    renamed = True
                took, body = page(port)
                slowest = max(slowest, took)
                peak = max(peak, rss_mib(site.pid))
                if writer.poll() is not None and renamed and expected in body and \
                        b"trouble=" not in body:
                    break
                time.sleep(0.01)
            writer.wait()
        time.sleep(1)
        after_rss = rss_mib(site.pid)
        print("price_file_symbols %d" % symbols)
        print("price_file_mib %.1f" % size_mib)
        print("price_file_rss_start_mib %.1f" % start_rss)
        print("price_file_rss_after_reloads_mib %.1f" % after_rss)
        print("price_file_rss_peak_mib %.1f" % peak)
        print("price_file_reloads %d" % reloads)
        print("price_file_slowest_page_ms %.1f" % slowest)
        print("price_file_slowest_idle_page_ms %.1f" % idle)
    finally:
        site.terminate()
        site.wait()
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        os.rmdir(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
