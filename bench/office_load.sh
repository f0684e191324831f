#!/usr/bin/env bash
# The quote site as an office service under load, side by side with nginx serving the same page
# bytes: pages per second and p99 latency of the 20-symbol delayed page at 1, 10, 100 and 500
# connections, for the simulated site and for the gateway answering from its cache, each request
# on a new connection (as Ticklane makes them: both servers close after every answer). Then the
# site's resident memory idle, at its peak under 500 connections, and a minute after the load.
# The load comes from one address, so both sites allow it 1024 connections (the default per
# client is 256). All traffic stays on 127.0.0.1; every run is bounded in time. See BENCHMARKS.md.
# Besides pages per second and p99 it reports each server's CPU time per page (user and system,
# from /proc), which moves far less than pages per second on a shared machine.
# Usage: bench/office_load.sh QUOTESITE_BINARY [SECONDS_PER_RUN] [ROUNDS]
# OFFICE_SERVER_CPU=N and OFFICE_CLIENT_CPUS=LIST (taskset lists) pin every server to one core and
# wrk to others, so that the load and the servers never take turns on a core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
site_bin="$1"
seconds="${2:-3}"
rounds="${3:-3}"
levels=(1 10 100 500)
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)"

port_of() { # LOG: the port of "listening on 127.0.0.1:PORT"
    for _ in $(seq 100); do
        local line
        line="$(head -n 1 "$1" 2>/dev/null || true)"
        if [[ "$line" == "listening on "* ]]; then
            echo "${line##*:}"
            return
        fi
        sleep 0.1
    done
    echo "bench/office_load.sh: a site did not start" >&2
    exit 1
}
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
server_cpu=()
client_cpu=()
[ -n "${OFFICE_SERVER_CPU:-}" ] && server_cpu=(taskset -c "$OFFICE_SERVER_CPU")
[ -n "${OFFICE_CLIENT_CPUS:-}" ] && client_cpu=(taskset -c "$OFFICE_CLIENT_CPUS")
# CPU time (user + system) of a process and its children, in clock ticks.
cpu_ticks() {
    local total=0 pid
    for pid in "$1" $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
        total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
    done
    echo "$total"
}
ticks_per_second="$(getconf CLK_TCK)"

list="$(awk -F, 'NR > 1 && $1 !~ /^#/ && $6 == "" && length($1) <= 5 { print $1 }' \
    "$root/quotesite/listings.csv" | head -n 20 | sed 's/\^/%5E/' | paste -sd,)"
path="/q/cq?s=$list&d=v1"

# The simulated site (fixed clock) and the gateway, whose stand-in upstream knows every symbol.
"${server_cpu[@]}" "$site_bin" --listen 127.0.0.1:0 --clock 2026-12-15T14:30:00-05:00 --seed 7 \
    --listings "$root/quotesite/listings.csv" --max-connections-per-client 1024 \
    >"$work/sim.out" 2>/dev/null &
pids+=($!)
sim_pid=$!
sim_port="$(port_of "$work/sim.out")"
python3 - "$work/upstream.port" <<'EOF' &
import socket, sys, threading
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
def answer(client):
    request = client.recv(65536).decode()
    names = request.split("s=", 1)[1].split("&", 1)[0].split("+")
    body = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n" + "".join(
        "%s,2026-12-15,22:00:05,1,2,1,%d.25,%d,1000\r\n" % (n, 100 + i, 99 + i)
        for i, n in enumerate(names))
    client.sendall(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s"
                    % (len(body), body)).encode())
    client.close()
while True:
    client, _ = server.accept()
    threading.Thread(target=answer, args=(client,)).start()
EOF
pids+=($!)
for _ in $(seq 50); do [ -s "$work/upstream.port" ] && break; sleep 0.1; done
"${server_cpu[@]}" "$site_bin" --listen 127.0.0.1:0 --clock 2026-12-15T14:30:00-05:00 --source stooq \
    --upstream "http://127.0.0.1:$(cat "$work/upstream.port")" --refresh-seconds 86400 \
    --max-connections-per-client 1024 \
    >"$work/gw.out" 2>/dev/null &
pids+=($!)
gw_pid=$!
gw_port="$(port_of "$work/gw.out")"
curl -s -S --max-time 20 -o /dev/null "http://127.0.0.1:$gw_port$path"  # fills the cache

mkdir -p "$work/nginx"
curl -s -S --max-time 10 "http://127.0.0.1:$sim_port$path" >"$work/nginx/page.html"
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 2048; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    keepalive_timeout 0;
    server {
        listen 127.0.0.1:0;
        root $work/nginx;
        location = /page.html { }
    }
}
EOF
nginx_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
sed -i "s/listen 127.0.0.1:0;/listen 127.0.0.1:$nginx_port;/" "$work/nginx/nginx.conf"
"${server_cpu[@]}" nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>"$work/nginx/start.err" &
pids+=($!)
nginx_pid=$!
for _ in $(seq 50); do
    curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$nginx_port/page.html" && break
    sleep 0.1
done

idle_rss="$(rss_mib "$sim_pid")"
run() { # URL CONNECTIONS SERVER_PID: "pages/s p99_ms cpu_us_per_page" of one wrk run
    local threads=2 before after
    [ "$2" -lt 2 ] && threads=1
    before="$(cpu_ticks "$3")"
    timeout $((seconds + 30)) "${client_cpu[@]}" wrk -t"$threads" -c"$2" -d"${seconds}s" \
        --timeout 5s --latency "$1" >"$work/wrk.out"
    after="$(cpu_ticks "$3")"
    awk -v ticks=$((after - before)) -v hz="$ticks_per_second" '
        /requests in/ { pages = $1 }
        /Requests\/sec:/ { rps = $2 }
        /^ +99%/ { v = $2; ms = v + 0;
                   if (v ~ /us$/) ms /= 1000; else if (v ~ /[^m]s$/) ms *= 1000;
                   p99 = ms }
        END { printf "%.0f %.1f %.1f\n", rps, p99, (pages > 0 ? ticks / hz * 1e6 / pages : 0) }' \
        "$work/wrk.out"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak=0
printf '%-11s %5s %10s %9s %7s %10s %9s %7s %10s %9s %7s %6s %6s\n' level conns nginx_pps \
    nginx_p99 n_cpu sim_pps sim_p99 s_cpu gw_pps gw_p99 g_cpu sim_x gw_x
for c in "${levels[@]}"; do
    : >"$work/n" ; : >"$work/s" ; : >"$work/g"
    for ((r = 0; r < rounds; r++)); do
        run "http://127.0.0.1:$nginx_port/page.html" "$c" "$nginx_pid" >>"$work/n"
        # One sampling process for the whole run: a command started every 50 ms would take
        # CPU from the site it measures.
        python3 -c '
import sys, time
peak = 0.0
while True:
    try:
        for line in open("/proc/%s/status" % sys.argv[1]):
            if line.startswith("VmRSS:"):
                peak = max(peak, int(line.split()[1]) / 1024)
    except OSError:
        break
    print("%.1f" % peak, flush=True)
    time.sleep(0.05)
' "$sim_pid" >"$work/rss" &
        sampler=$!
        run "http://127.0.0.1:$sim_port$path" "$c" "$sim_pid" >>"$work/s"
        kill "$sampler"; wait "$sampler" 2>/dev/null || true
        p="$(sort -n "$work/rss" | tail -n 1)"
        peak="$(awk -v a="$peak" -v b="${p:-0}" 'BEGIN { print (b > a) ? b : a }')"
        run "http://127.0.0.1:$gw_port$path" "$c" "$gw_pid" >>"$work/g"
    done
    col() { cut -d' ' -f"$2" "$work/$1" | median; }
    n_pps="$(col n 1)"; s_pps="$(col s 1)"; g_pps="$(col g 1)"
    printf '%-11s %5d %10s %9s %7s %10s %9s %7s %10s %9s %7s %6.2f %6.2f\n' "connections" "$c" \
        "$n_pps" "$(col n 2)" "$(col n 3)" "$s_pps" "$(col s 2)" "$(col s 3)" \
        "$g_pps" "$(col g 2)" "$(col g 3)" \
        "$(awk -v a="$s_pps" -v b="$n_pps" 'BEGIN { print a / b }')" \
        "$(awk -v a="$g_pps" -v b="$n_pps" 'BEGIN { print a / b }')"
done
after="$(rss_mib "$sim_pid")"
sleep 60
minute="$(rss_mib "$sim_pid")"
echo "simulated site RSS MiB: idle $idle_rss, peak under load $peak, right after $after," \
    "a minute after $minute; page $(wc -c <"$work/nginx/page.html") bytes"
