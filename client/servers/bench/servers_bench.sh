#!/usr/bin/env bash
# Speed of the simulated web and FTP servers beside the references, on the
# same machine in the same run, alternating server by server in each round
# (loopback only, bounded runs). Not a test: prints the medians and the
# ratios against the goals.
#   web, 1.7 KB page, connection close, wrk -c50: nginx (and python http.server)
#   web, 10 MiB file, wrk -c8:                   nginx (and python http.server)
#   FTP RETR / STOR 64 MiB (ftplib and curl, passive):
#                                                pyftpdlib (and vsftpd)
# Usage: servers_bench.sh BUILD_DIR [ROUNDS] [SECONDS]
#   BUILD_DIR: a Release build holding bin/servers_bench.
set -euo pipefail
build=${1:?build folder (Release) with bin/servers_bench}
rounds=${2:-3}
seconds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
for tool in wrk nginx /usr/sbin/vsftpd; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/velmora-bench-XXXXXX)
chmod 755 "$work"
www=$work/www
mkdir -p "$www" "$work/vsftpd/up"
head -c 1700 /dev/urandom | base64 -w 76 | head -c 1700 > "$www/page.htm"
head -c $((10 << 20)) /dev/urandom > "$www/big.bin"
head -c $((64 << 20)) /dev/urandom > "$www/ftp64.bin"
cp "$www/ftp64.bin" "$work/vsftpd/ftp64.bin"
chmod -R a+rX "$work"
chmod 777 "$work/vsftpd/up"
pids=()
# The sleep that holds our servers' input open is ended too, or wait would
# wait for it.
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pkill -P $$ -x sleep 2>/dev/null || true
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port() { "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done; echo "port $1 never opened" >&2; exit 1; }

# Ours: the FTP and web servers over the folder.
our_ftp=$(port); our_web=$(port)
sleep 36000 | "$build/bin/servers_bench" "$www" "$our_ftp" "$our_web" >/dev/null & pids+=($!)

# nginx as a user would run it for static files (Debian's defaults).
ngx_port=$(port)
mkdir -p "$work/nginx"
cat > "$work/nginx/nginx.conf" <<EOF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  sendfile on; tcp_nopush on;
  access_log $work/nginx/access.log;
  server { listen 127.0.0.1:$ngx_port; root $www; }
}
EOF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" & pids+=($!)

pyh_port=$(port)
"$py" -m http.server "$pyh_port" --bind 127.0.0.1 --directory "$www" >/dev/null 2>&1 & pids+=($!)

pyf_port=$(port)
"$py" - "$www" "$pyf_port" >/dev/null 2>&1 <<'PY' & pids+=($!)
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
a = DummyAuthorizer(); a.add_user('exam', 'secret', sys.argv[1], perm='elradfmw')
FTPHandler.authorizer = a
FTPServer(('127.0.0.1', int(sys.argv[2])), FTPHandler).serve_forever()
PY

vsf_port=$(port)
cat > "$work/vsftpd.conf" <<EOF
listen=YES
listen_address=127.0.0.1
listen_port=$vsf_port
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$work/vsftpd
anon_upload_enable=YES
write_enable=YES
local_enable=NO
pasv_enable=YES
pasv_address=127.0.0.1
seccomp_sandbox=NO
secure_chroot_dir=/var/run/vsftpd/empty
xferlog_enable=NO
EOF
mkdir -p /var/run/vsftpd/empty
/usr/sbin/vsftpd "$work/vsftpd.conf" & pids+=($!)

for p in "$our_ftp" "$our_web" "$ngx_port" "$pyh_port" "$pyf_port" "$vsf_port"; do wait_port "$p"; done

declare -A results
record() { results["$1"]+="$2 "; }
median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

wrk_rate() {  # url connections -> requests/s (prints errors to stderr)
  local out
  out=$(wrk -t4 -c"$2" -d"${seconds}s" --timeout 10s -H 'Connection: close' "$1")
  grep -E 'Socket errors|Non-2xx' <<<"$out" | sed "s|^|  $1: |" >&2 || true
  awk '/^Requests\/sec:/ {print $2}' <<<"$out"
}

ftp_times() {  # key port user password remote upload
  local out speed
  # curl, the second client (bytes/s); it spends far less time per byte
  # than ftplib, so the servers' own speed shows.
  speed=$(curl -s -o /dev/null -w '%{speed_download}' "ftp://$3:$4@127.0.0.1:$2/$5")
  record "$1 curl" "$(awk -v s="$speed" 'BEGIN {print s / 1048576}')"
  speed=$(curl -s -T "$www/ftp64.bin" -w '%{speed_upload}' "ftp://$3:$4@127.0.0.1:$2/${6%.bin}c.bin")
  record "$1 curlup" "$(awk -v s="$speed" 'BEGIN {print s / 1048576}')"
  out=$("$py" "$here/ftp_bench.py" "$2" "$3" "$4" "$5" "$6")
  record "$1 retr" "$(awk '{print 64 / $2}' <<<"$out")"
  record "$1 stor" "$(awk '{print 64 / $4}' <<<"$out")"
}

for r in $(seq "$rounds"); do
  echo "round $r of $rounds" >&2
  for s in ours nginx python; do
    case $s in ours) p=$our_web;; nginx) p=$ngx_port;; python) p=$pyh_port;; esac
    record "$s page" "$(wrk_rate "http://127.0.0.1:$p/page.htm" 50)"
  done
  for s in ours nginx python; do
    case $s in ours) p=$our_web;; nginx) p=$ngx_port;; python) p=$pyh_port;; esac
    record "$s big" "$(wrk_rate "http://127.0.0.1:$p/big.bin" 8)"
  done
  ftp_times ours "$our_ftp" exam secret ftp64.bin "up$r.bin"
  ftp_times pyftpdlib "$pyf_port" exam secret ftp64.bin "up$r.bin"
  # vsftpd lets anonymous users create files, not replace them.
  ftp_times vsftpd "$vsf_port" anonymous x ftp64.bin "up/up$r.bin"
done

line() {  # measure unit ours reference goal-ratio
  local a b
  a=$(median "${results[$3]}"); b=$(median "${results[$4]}")
  awk -v m="$1" -v u="$2" -v a="$a" -v b="$b" -v g="$5" -v r="$4" 'BEGIN {
    ratio = a / b
    verdict = g > 0 ? sprintf("goal >= %.1fx  %s", g, (ratio >= g ? "met" : "NOT met")) : "(for comparison)"
    printf "%-46s %10.1f %10.1f %-16s %6.2fx  %s\n", m, a, b, r, ratio, verdict }'
}
echo
echo "medians of $rounds rounds (${seconds}s wrk runs); unit: requests/s for web, MiB/s for FTP"
printf "%-46s %10s %10s %-16s %7s\n" measure ours reference "" "ratio"
line "web 1.7 KB page, connection close, wrk -c50" "req/s" "ours page" "nginx page" 0.5
line "web 1.7 KB page, connection close, wrk -c50" "req/s" "ours page" "python page" 1
line "web 10 MiB file, wrk -c8" "req/s" "ours big" "nginx big" 0.5
line "web 10 MiB file, wrk -c8" "req/s" "ours big" "python big" 1
line "FTP RETR 64 MiB (ftplib)" "MiB/s" "ours retr" "pyftpdlib retr" 1
line "FTP STOR 64 MiB (ftplib)" "MiB/s" "ours stor" "pyftpdlib stor" 1
line "FTP RETR 64 MiB (curl)" "MiB/s" "ours curl" "pyftpdlib curl" 1
line "FTP STOR 64 MiB (curl)" "MiB/s" "ours curlup" "pyftpdlib curlup" 1
line "FTP RETR 64 MiB (ftplib)" "MiB/s" "ours retr" "vsftpd retr" 0
line "FTP STOR 64 MiB (ftplib)" "MiB/s" "ours stor" "vsftpd stor" 0
line "FTP RETR 64 MiB (curl)" "MiB/s" "ours curl" "vsftpd curl" 0
line "FTP STOR 64 MiB (curl)" "MiB/s" "ours curlup" "vsftpd curlup" 0
