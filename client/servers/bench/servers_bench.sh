#!/usr/bin/env bash
# Throughput of the simulated FTP and web servers beside pyftpdlib and
# Python's static http.server on the same machine (loopback only, bounded
# runs). Not a test: prints numbers for comparison.
# Usage: servers_bench.sh BUILD_DIR [CLIENTS]
set -euo pipefail
build=${1:?build folder}
clients=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
peers=$here/../../../tests/peers/servers
work=$(mktemp -d /tmp/velmora-bench-XXXXXX)
mkdir -p "$work/www"
head -c 16384 /dev/urandom > "$work/www/index.html"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

ftp_load() {  # port label
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/python3 "$peers/ftp_peer.py" loadmany "$1" exam secret "$clients"
  t1=$(date +%s%N)
  echo "$2: $clients FTP clients (login, 64 KiB up and down, list) in $(( (t1 - t0) / 1000000 )) ms"
}

# The simulated servers.
sleep 3600 | "$build/bin/servers_bench" "$work/www" 22121 22180 & pids+=($!)
sleep 1
ftp_load 22121 velmora
wrk -t4 -c50 -d3s http://127.0.0.1:22180/index.html | sed 's/^/velmora web: /'

# pyftpdlib and http.server over the same folder.
/usr/bin/python3 - "$work/www" 22221 <<'PY' & pids+=($!)
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
a = DummyAuthorizer(); a.add_user('exam', 'secret', sys.argv[1], perm='elradfmw')
FTPHandler.authorizer = a
FTPServer(('127.0.0.1', int(sys.argv[2])), FTPHandler).serve_forever()
PY
/usr/bin/python3 -m http.server 22280 --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 & pids+=($!)
sleep 1
ftp_load 22221 pyftpdlib
wrk -t4 -c50 -d3s http://127.0.0.1:22280/index.html | sed 's/^/python http.server: /'
