#!/usr/bin/env bash
# The quote site as an office service under load, beside nginx serving the same page bytes:
# pages per second and p99 latency of the 20-symbol delayed page at 1, 10, 100 and 500
# connections, each request on a new connection (as Ticklane makes them: every server closes
# after its answer), in four modes: the simulated site; the gateway to one source (Cboe's
# stand-in), answering from its warm cache; the chain of two sources (Cboe and Nasdaq stand-ins),
# warm; and the chain with its first source hanging (it accepts and never answers), so that the
# pages come from the second while the first rests and is tried again by one page now and then.
# nginx serves each mode's own page bytes, from a folder its worker user can read; before and
# after each mode's runs every server is asked once and must answer 200 with exactly those bytes,
# and no wrk run may count an answer other than 2xx: else the benchmark fails without figures.
# Then the site's resident memory idle, at its peak under load, and a minute after.
# The load comes from one address, so the sites allow it 1024 connections (the default per
# client network is 256). All traffic stays on 127.0.0.1; every run is bounded in time. See
# BENCHMARKS.md. Besides pages per second and p99 it reports each server's CPU time per page
# (user and system, from /proc), which moves far less than pages per second on a shared machine.
# Usage: bench/office_load.sh QUOTESITE_BINARY [SECONDS_PER_RUN] [ROUNDS] [MODES]
#   MODES: a comma list of simulated, gateway, chain, hanging (default: all four)
#   OFFICE_CONNECTIONS="1 10": the levels of connections to run (default 1 10 100 500)
# OFFICE_SERVER_CPU=N and OFFICE_CLIENT_CPUS=LIST (taskset lists) pin every server to one core and
# wrk to others, so that the load and the servers never take turns on a core. OFFICE_NICE=N runs
# the servers and wrk at that niceness (a negative one, as root, puts them before other work on
# a shared machine: the tail of one connection's latencies is otherwise mostly that work's).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
site_bin="$1"
seconds="${2:-3}"
rounds="${3:-3}"
modes="${4:-simulated,gateway,chain,hanging}"
read -r -a levels <<<"${OFFICE_CONNECTIONS:-1 10 100 500}"
work="$(mktemp -d)"
# nginx's worker runs as another user (nobody) that must reach its pages: a folder made by
# mktemp is 0700, and nginx would answer 403 (153 bytes) that wrk counts as pages.
chmod 0755 "$work"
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
fail() {
    echo "bench/office_load.sh: $*" >&2
    exit 1
}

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
    fail "a site did not start"
}
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
server_cpu=()
client_cpu=()
[ -n "${OFFICE_SERVER_CPU:-}" ] && server_cpu=(taskset -c "$OFFICE_SERVER_CPU")
[ -n "${OFFICE_CLIENT_CPUS:-}" ] && client_cpu=(taskset -c "$OFFICE_CLIENT_CPUS")
if [ -n "${OFFICE_NICE:-}" ]; then
    server_cpu=(nice -n "$OFFICE_NICE" "${server_cpu[@]}")
    client_cpu=(nice -n "$OFFICE_NICE" "${client_cpu[@]}")
fi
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

standin() { # KIND NAME: starts a stand-in source; its port lands in $work/NAME.port
    python3 "$root/bench/standin_source.py" "$1" "$work/$2.port" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/$2.port" ] && return; sleep 0.1; done
    fail "the stand-in $2 did not start"
}
start_site() { # NAME ARGS...: a quotesite on a free port; NAME_port and NAME_pid set
    local name="$1"
    shift
    "${server_cpu[@]}" "$site_bin" --listen 127.0.0.1:0 --clock 2026-12-15T14:30:00-05:00 \
        --no-history --max-connections-per-client 1024 "$@" >"$work/$name.out" 2>/dev/null &
    pids+=($!)
    printf -v "${name}_pid" '%s' "$!"
    local port
    port="$(port_of "$work/$name.out")" || fail "the $name site did not start"
    printf -v "${name}_port" '%s' "$port"
}

declare -A site_port site_pid
IFS=, read -r -a wanted <<<"$modes"
for mode in "${wanted[@]}"; do
    case "$mode" in
        simulated)
            start_site simulated --seed 7 --listings "$root/quotesite/listings.csv" ;;
        gateway)
            standin cboe gw_cboe
            start_site gateway --source cboe --refresh-seconds 86400 \
                --upstream "cboe=http://127.0.0.1:$(cat "$work/gw_cboe.port")" ;;
        chain)
            standin cboe chain_cboe
            standin nasdaq chain_nasdaq
            start_site chain --source cboe,nasdaq --refresh-seconds 86400 \
                --upstream "cboe=http://127.0.0.1:$(cat "$work/chain_cboe.port")" \
                --upstream "nasdaq=http://127.0.0.1:$(cat "$work/chain_nasdaq.port")" ;;
        hanging)
            standin hang hang_cboe
            standin nasdaq hang_nasdaq
            start_site hanging --source cboe,nasdaq --refresh-seconds 86400 \
                --upstream "cboe=http://127.0.0.1:$(cat "$work/hang_cboe.port")" \
                --upstream "nasdaq=http://127.0.0.1:$(cat "$work/hang_nasdaq.port")" ;;
        *) fail "unknown mode $mode (simulated, gateway, chain, hanging)" ;;
    esac
    p="${mode}_port"
    q="${mode}_pid"
    site_port[$mode]="${!p}"
    site_pid[$mode]="${!q}"
done

# Each mode's page, as its site answers it once warm, just before the mode's runs. The chain
# with a hanging source waits out its first source once, which then rests; its own requests time
# out meanwhile, and once the rest is over one page tries it again and finds it so: from then on
# its page says the same.
mkdir -p "$work/nginx"
chmod 0755 "$work/nginx"
take_page() { # MODE
    local url="http://127.0.0.1:${site_port[$1]}$path"
    curl -s -S -f --max-time 30 -o "$work/nginx/$1.html" "$url" || fail "$1 did not answer 200"
    if [ "$1" = hanging ]; then
        sleep 32
        curl -s -S -f --max-time 30 -o /dev/null "$url" || fail "$1 did not answer 200"
    fi
    curl -s -S -f --max-time 30 -o "$work/nginx/$1.html" "$url" || fail "$1 did not answer 200"
    chmod 0644 "$work/nginx/$1.html"
}
for mode in "${wanted[@]}"; do
    curl -s -S -f --max-time 30 -o "$work/nginx/$mode.html" \
        "http://127.0.0.1:${site_port[$mode]}$path" || fail "$mode did not answer 200"
    chmod 0644 "$work/nginx/$mode.html"
done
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
        location ~ ^/[a-z]+\.html\$ { }
    }
}
EOF
nginx_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
sed -i "s/listen 127.0.0.1:0;/listen 127.0.0.1:$nginx_port;/" "$work/nginx/nginx.conf"
"${server_cpu[@]}" nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>"$work/nginx/start.err" &
pids+=($!)
nginx_pid=$!
for _ in $(seq 50); do
    curl -s -f -o /dev/null --max-time 1 "http://127.0.0.1:$nginx_port/${wanted[0]}.html" && break
    sleep 0.1
done

# Every server of a mode answers 200 with exactly the mode's page, or the benchmark stops.
check_anchors() { # MODE WHEN
    local url
    for url in "http://127.0.0.1:$nginx_port/$1.html" "http://127.0.0.1:${site_port[$1]}$path"; do
        curl -s -S -f --max-time 30 -o "$work/check.html" "$url" ||
            fail "$1, $2: $url did not answer 200"
        cmp -s "$work/check.html" "$work/nginx/$1.html" ||
            fail "$1, $2: $url answered other bytes than the page ($(wc -c <"$work/check.html") against $(wc -c <"$work/nginx/$1.html"))"
    done
}

run() { # URL CONNECTIONS SERVER_PID: "pages/s p99_ms cpu_us_per_page" of one wrk run
    local threads=2 before after
    [ "$2" -lt 2 ] && threads=1
    before="$(cpu_ticks "$3")"
    timeout $((seconds + 30)) "${client_cpu[@]}" wrk -t"$threads" -c"$2" -d"${seconds}s" \
        --timeout 5s --latency "$1" >"$work/wrk.out"
    after="$(cpu_ticks "$3")"
    # An answer that is not 2xx is not a page.
    if grep -q "Non-2xx or 3xx responses" "$work/wrk.out"; then
        fail "$1 answered $(sed -n 's/.*Non-2xx or 3xx responses: *//p' "$work/wrk.out") times other than 2xx"
    fi
    awk -v ticks=$((after - before)) -v hz="$ticks_per_second" '
        /requests in/ { pages = $1 }
        /Requests\/sec:/ { rps = $2 }
        /^ +99%/ { v = $2; ms = v + 0;
                   if (v ~ /us$/) ms /= 1000; else if (v ~ /[^m]s$/) ms *= 1000;
                   p99 = ms }
        END { printf "%.0f %.3f %.1f\n", rps, p99, (pages > 0 ? ticks / hz * 1e6 / pages : 0) }' \
        "$work/wrk.out"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start; servers on CPU ${OFFICE_SERVER_CPU:-any}, wrk on ${OFFICE_CLIENT_CPUS:-any}, niceness ${OFFICE_NICE:-0}"
printf '%-9s %5s %6s %10s %9s %7s %10s %9s %7s %6s %6s %s\n' mode conns bytes nginx_pps \
    nginx_p99 n_cpu site_pps site_p99 s_cpu pps_x p99_x goals
all_met=yes
declare -A idle_rss peak_rss
for mode in "${wanted[@]}"; do
    take_page "$mode"
    check_anchors "$mode" "before"
    pid="${site_pid[$mode]}"
    idle_rss[$mode]="$(rss_mib "$pid")"
    peak=0
    for c in "${levels[@]}"; do
        : >"$work/n"
        : >"$work/s"
        for ((r = 0; r < rounds; r++)); do
            run "http://127.0.0.1:$nginx_port/$mode.html" "$c" "$nginx_pid" >>"$work/n"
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
' "$pid" >"$work/rss" &
            sampler=$!
            run "http://127.0.0.1:${site_port[$mode]}$path" "$c" "$pid" >>"$work/s"
            kill "$sampler"
            wait "$sampler" 2>/dev/null || true
            p="$(sort -n "$work/rss" | tail -n 1)"
            peak="$(awk -v a="$peak" -v b="${p:-0}" 'BEGIN { print (b > a) ? b : a }')"
        done
        col() { cut -d' ' -f"$2" "$work/$1" | median; }
        n_pps="$(col n 1)"
        s_pps="$(col s 1)"
        pps_x="$(ratio "$s_pps" "$n_pps")"
        p99_x="$(ratio "$(col s 2)" "$(col n 2)")"
        met="$(awk -v a="$pps_x" -v b="$p99_x" 'BEGIN { print (a >= 1.0 && b <= 1.5) ? "met" : "NO" }')"
        [ "$met" = met ] || all_met=no
        printf '%-9s %5d %6d %10s %9s %7s %10s %9s %7s %6s %6s %s\n' "$mode" "$c" \
            "$(wc -c <"$work/nginx/$mode.html")" "$n_pps" "$(col n 2)" "$(col n 3)" \
            "$s_pps" "$(col s 2)" "$(col s 3)" "$pps_x" "$p99_x" "$met"
    done
    peak_rss[$mode]="$peak"
    check_anchors "$mode" "after"
done
sleep "${OFFICE_SETTLE_SECONDS:-60}"
for mode in "${wanted[@]}"; do
    echo "$mode site RSS MiB: idle ${idle_rss[$mode]}, peak under load ${peak_rss[$mode]}," \
        "a minute after $(rss_mib "${site_pid[$mode]}")"
done
echo "machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo "goals (pages/s >= 1.0x nginx, p99 <= 1.5x nginx's, every mode and level): $all_met"
