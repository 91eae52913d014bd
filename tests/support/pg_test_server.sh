#!/usr/bin/env bash
# The PostgreSQL 15 server that the tests use: a new cluster in a temporary folder, listening
# only on a Unix socket in that folder, trusted for local logins (nobody else can reach the
# socket). Run as root, the server runs as the postgres system user, as PostgreSQL requires.
#   pg_test_server.sh start STATE [OWNER [durable]]
#                                          writes the server's folder (also its socket folder) to
#                                          STATE; with OWNER (a process ID), the server is stopped
#                                          when that process ends, however it ends; with durable,
#                                          the server keeps PostgreSQL's durable commits
#   pg_test_server.sh stop STATE           stops that server and removes its folder and STATE
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
action=${1:?start or stop}
state=${2:?state file}

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(cat "$state")
  if [ -n "$dir" ] && [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in
    /tmp/fund-pgtest.*) rm -rf "$dir" ;;
  esac
  rm -f "$state"
}

case "$action" in
  start)
    stop_server
    dir=$(mktemp -d /tmp/fund-pgtest.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    if ! as_server "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --no-locale >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    # A throw-away cluster: durability buys nothing here, unless its speed is compared with a
    # database file that keeps it.
    durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${4:-}" = durable ] && durability=""
    if ! as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -c listen_addresses= $durability -c max_connections=200" \
        start >/dev/null; then
      cat "$dir/server.log" >&2
      as_server "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
      rm -rf "$dir"
      exit 1
    fi
    echo "$dir" >"$state"
    if [ -n "${3:-}" ]; then
      owner=$3
      setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; "$2" stop "$3"' \
        watch "$owner" "$0" "$state" </dev/null >/dev/null 2>&1 &
    fi
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop STATE" >&2
    exit 2
    ;;
esac
