#!/usr/bin/env bash
# Starts or stops a MariaDB server of the tests' own: a temporary data
# folder, loopback only, lower_case_table_names=1, root without a password.
#   scripts/mariadb.sh start <folder>   prints the environment to source
#   scripts/mariadb.sh stop <folder>
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
port=${VELMORA_TEST_MYSQL_PORT:-33306}
# Another server (an earlier run's, or another checkout's) may hold the
# default port: take the next free one.
if [ -z "${VELMORA_TEST_MYSQL_PORT:-}" ]; then
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
fi

case "$cmd" in
start)
  rm -rf "$dir"; mkdir -p "$dir/data"
  extra=()
  [ "$(id -u)" -eq 0 ] && extra=(--user=root)
  mariadb-install-db --no-defaults --datadir="$dir/data" --auth-root-authentication-method=normal \
      --skip-test-db "${extra[@]}" >"$dir/install.log" 2>&1
  # Two runs may pick the same free port at once: a server that loses the
  # race for it is started again on the next port.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    : >"$dir/error.log"
    mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/mysql.sock" --pid-file="$dir/mysqld.pid" \
        --bind-address=127.0.0.1 --port="$port" --lower-case-table-names=1 \
        --character-set-server=gbk --collation-server=gbk_chinese_ci \
        --skip-name-resolve --log-error="$dir/error.log" "${extra[@]}" >/dev/null 2>&1 &
    server=$!
    # A loaded two-core machine may take a while; a server that fails stops
    # the wait at once.
    deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
      if mariadb-admin --no-defaults --socket="$dir/mysql.sock" -uroot ping >/dev/null 2>&1; then
        # Tests connect over TCP as root with no password.
        mariadb --no-defaults --socket="$dir/mysql.sock" -uroot -e \
          "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1' IDENTIFIED BY ''; GRANT ALL ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;" >/dev/null
        echo "export VELMORA_TEST_MYSQL_HOST=127.0.0.1 VELMORA_TEST_MYSQL_PORT=$port VELMORA_TEST_MYSQL_SOCKET=$dir/mysql.sock VELMORA_TEST_MYSQL_USER=root VELMORA_TEST_MYSQL_PASSWORD="
        exit 0
      fi
      kill -0 "$server" 2>/dev/null || break
      sleep 0.2
    done
    if [ -n "${VELMORA_TEST_MYSQL_PORT:-}" ] || ! grep -q "Address already in use" "$dir/error.log"; then break; fi
    wait "$server" 2>/dev/null || true
    port=$((port + 1))
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  done
  echo "MariaDB did not start; see $dir/error.log" >&2
  cat "$dir/error.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/mysqld.pid" ]; then
    mariadb-admin --no-defaults --socket="$dir/mysql.sock" -uroot shutdown >/dev/null 2>&1 || kill "$(cat "$dir/mysqld.pid")" 2>/dev/null || true
  fi
  ;;
*) echo "usage: $0 start|stop <folder>" >&2; exit 2 ;;
esac
