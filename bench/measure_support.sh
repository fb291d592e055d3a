# Sourced by the measuring scripts in bench/:
#   measure_workspace   a temporary folder $work and a list $pids of the processes started; at exit
#                       those are stopped, and so is the scratch PostgreSQL, and the folder goes
#   start_scratch_postgres FOLDER [EXTRA_SERVER_OPTIONS]
#                       a PostgreSQL server of the script's own in FOLDER, on a free loopback port,
#                       run as the unprivileged postgres user when the script runs as root; sets
#                       pg_bin, pg_port, pg_dir and db (its database "korvex")
#   stop_scratch_postgres
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

pg_bin=
pg_dir=
start_scratch_postgres() {
  local pg_ctl
  pg_ctl=$(ls /usr/lib/postgresql/*/bin/pg_ctl 2> /dev/null | sort -V | tail -n 1 || true)
  [ -n "$pg_ctl" ] || return 1
  pg_bin=$(dirname "$pg_ctl")
  pg_dir=$1/pg
  mkdir -p "$pg_dir/sock"
  [ "$(id -u)" -eq 0 ] && chown -R postgres "$pg_dir"
  pg_port=$(free_port)
  as_pg "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U postgres -E UTF8 > /dev/null
  as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $pg_dir/sock -c max_connections=100 ${2:-}" start > /dev/null
  as_pg "$pg_bin/psql" -h 127.0.0.1 -p "$pg_port" -U postgres -q -c "CREATE DATABASE korvex" postgres
  db="postgresql://postgres@127.0.0.1:$pg_port/korvex"
}
stop_scratch_postgres() {
  if [ -n "$pg_bin" ] && [ -f "$pg_dir/data/postmaster.pid" ]; then
    as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop > /dev/null || true
  fi
}

measure_workspace() {
  work=$(mktemp -d)
  chmod 755 "$work"  # the postgres user reaches its folder inside
  pids=()
  trap measure_cleanup EXIT
}
measure_cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  stop_scratch_postgres
  rm -rf "$work"
}
