# Shared helpers of scripts/test, scripts/demo and scripts/screenshots.
# Source it; do not run it.
# shellcheck shell=bash

AZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
AZ_BUILD="$AZ_ROOT/build"
# Extra CMake arguments of the build (scripts/test --sanitize sets its own).
AZ_CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=Release)
AZ_PG_BIN=/usr/lib/postgresql/15/bin

# Debian packages needed to build, test and run the program.
AZ_PACKAGES=(
  build-essential cmake ninja-build
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  unixodbc-dev odbc-postgresql tdsodbc odbc-mdbtools
  libsqlite3-dev sqlite3 libpq-dev postgresql fonts-arphic-uming fonts-arphic-ukai poppler-utils
  qt6-translations-l10n
)
# Needed by the tests alone: the package test's checkers.
AZ_TEST_PACKAGES=(lintian desktop-file-utils)

az_say() { printf '==> %s\n' "$*" >&2; }
az_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Runs a command as root: directly when we are root, else through sudo.
az_as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    az_die "need root rights (or sudo) to run: $*"
  fi
}

az_pkg_installed() {
  [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) == ii* ]]
}

# Installs the packages given (default: AZ_PACKAGES) that are not installed yet.
az_install_packages() {
  local pkgs=("$@") missing=() p
  [[ ${#pkgs[@]} -gt 0 ]] || pkgs=("${AZ_PACKAGES[@]}")
  for p in "${pkgs[@]}"; do
    az_pkg_installed "$p" || missing+=("$p")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    az_say "installing: ${missing[*]}"
    az_as_root apt-get update </dev/null
    az_as_root env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
  fi
  az_register_odbc_drivers
}

# Makes sure the three ODBC drivers are known to unixODBC under the names
# the program uses in its connection texts (the package's own script).
az_register_odbc_drivers() {
  local name
  for name in "PostgreSQL Unicode" "FreeTDS" "MDBTools"; do
    odbcinst -q -d -n "$name" >/dev/null 2>&1 && continue
    az_as_root "$AZ_ROOT/packaging/register-odbc-drivers" || az_die "the ODBC drivers could not be registered"
    return 0
  done
}

# az_build [target...]: configures (when needed) and builds the targets given
# into build/; without one, everything: the program, its tests and the
# package's files.
az_build() {
  local cache="$AZ_BUILD/CMakeCache.txt"
  if [[ -f $cache ]]; then
    # a tree made by another generator or for another checkout cannot be reused
    if ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" ||
       ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$AZ_ROOT" "$cache"; then
      az_say "removing stale build folder $AZ_BUILD"
      rm -rf "$AZ_BUILD"
    fi
  fi
  az_say "configuring"
  cmake -S "$AZ_ROOT" -B "$AZ_BUILD" -G Ninja "${AZ_CMAKE_ARGS[@]}" </dev/null
  if [[ $# -gt 0 ]]; then
    az_say "building $*"
    cmake --build "$AZ_BUILD" --target "$@" </dev/null
  else
    az_say "building"
    cmake --build "$AZ_BUILD" </dev/null
  fi
}

# az_demo_layout DIR: lays out a fresh demo installation in DIR (anything
# there is thrown away): BIN with the program and the message database, DAT
# with the settings file and the SQLite POS and reservation databases, and an
# empty LOG. The business date, the open orders and the first day's bookings
# are moved to today. Needs a build (az_build).
az_demo_layout() {
  local run=$1 demo="$AZ_ROOT/demo" today yesterday tomorrow
  [[ -n $run ]] || az_die "az_demo_layout: no folder given"
  [[ -x $AZ_BUILD/AutoZEL ]] || az_die "$AZ_BUILD/AutoZEL is missing: build first"

  az_say "laying out $run"
  rm -rf "$run"
  mkdir -p "$run/BIN" "$run/DAT" "$run/LOG"

  cp "$AZ_BUILD/AutoZEL" "$run/BIN/AutoZEL"

  # settings file: code page 950, CR LF
  tr -d '\r' <"$demo/VXPARAM.INI" | iconv -f UTF-8 -t CP950 | sed 's/$/\r/' >"$run/DAT/VXPARAM.INI"

  # POS database: today is the business date and the day of the open orders,
  # the settled orders are from yesterday
  today=$(date +%Y/%m/%d)
  yesterday=$(date -d yesterday +%Y/%m/%d)
  tomorrow=$(date -d tomorrow +%Y/%m/%d)
  sqlite3 -bail "$run/DAT/POS.db" <"$demo/pos.sql"
  sqlite3 -bail "$run/DAT/POS.db" <<SQL
UPDATE xxPARAM SET ParamValue = '$today' WHERE ParamID = 'OPDATE';
UPDATE OrderH SET OrderDate = '$today 00:00:00', OrderTime = '$today' || substr(OrderTime, 11)
 WHERE OPDate IS NULL;
UPDATE OrderH SET OrderDate = '$yesterday 00:00:00', OrderTime = '$yesterday' || substr(OrderTime, 11),
 OPDate = '$yesterday' WHERE OPDate IS NOT NULL;
UPDATE OCheck SET OPDate = '$yesterday' WHERE OPDate IS NOT NULL;
SQL

  # reservation database (ZEL_DBSource): the bookings of 2026/12/12 are for
  # today, those of 2026/12/13 for tomorrow
  sqlite3 -bail "$run/DAT/ZEL.db" <"$demo/zel.sql"
  sqlite3 -bail "$run/DAT/ZEL.db" <<SQL
UPDATE RsvBook SET BookDate = CASE BookDate WHEN '2026/12/12' THEN '$today' ELSE '$tomorrow' END;
SQL

  # message database in the program folder
  sqlite3 -bail "$run/BIN/VXMSG.MDB" <"$demo/vxmsg.sql"
}

# ---- throwaway PostgreSQL 15 server -------------------------------------
# az_pg_start DIR: starts a server whose files all live in DIR (which must
# exist and be empty) and sets AZ_PG_PORT and AZ_PG_LOG. Superuser azuser,
# password azpass; TCP on 127.0.0.1 only; every statement is logged to
# AZ_PG_LOG. az_pg_stop DIR stops it again (quietly, never fails).

AZ_PG_OWNER=""

# Runs a PostgreSQL tool as the server's owner, from a folder it may enter.
az_pg_run() {
  if [[ -n $AZ_PG_OWNER ]]; then
    (cd / && runuser -u "$AZ_PG_OWNER" -- "$@")
  else
    (cd / && "$@")
  fi
}

az_port_free() {
  # something answers on the port: it is taken
  if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
    return 1
  fi
  if command -v ss >/dev/null 2>&1 && ss -ltnH "sport = :$1" 2>/dev/null | grep -q .; then
    return 1
  fi
  return 0
}

az_pg_start() {
  local dir=$1 port try
  [[ -x $AZ_PG_BIN/initdb ]] || az_die "PostgreSQL 15 not found in $AZ_PG_BIN"
  if [[ $(id -u) -eq 0 ]]; then
    getent passwd postgres >/dev/null || az_die "system user postgres is missing (package postgresql)"
    AZ_PG_OWNER=postgres
  fi
  mkdir -p "$dir/pg"
  chmod 755 "$dir"
  chmod 700 "$dir/pg"
  printf 'azpass\n' >"$dir/pg/pwfile"
  [[ -z $AZ_PG_OWNER ]] || chown -R "$AZ_PG_OWNER:" "$dir/pg"

  az_pg_run "$AZ_PG_BIN/initdb" -D "$dir/pg/data" -U azuser --pwfile="$dir/pg/pwfile" \
    --auth-host=scram-sha-256 --auth-local=trust -E UTF8 --locale=C --no-sync \
    >"$dir/pg/initdb.log" 2>&1 </dev/null ||
    { cat "$dir/pg/initdb.log" >&2; az_die "initdb failed"; }
  rm -f "$dir/pg/pwfile"

  AZ_PG_LOG="$dir/pg/server.log"
  for try in 1 2 3 4 5 6 7 8; do
    port=$((54320 + (RANDOM % 600)))
    az_port_free "$port" || continue
    if az_pg_run "$AZ_PG_BIN/pg_ctl" -D "$dir/pg/data" -l "$AZ_PG_LOG" -w -t 60 \
         -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir/pg" \
         -o "-c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
         -o "-c log_statement=all -c log_line_prefix='%m [%p] %d %a: '" \
         start >/dev/null 2>&1 </dev/null; then
      local _
      for _ in {1..60}; do
        if "$AZ_PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$port" -t 1 </dev/null; then
          AZ_PG_PORT=$port
          return 0
        fi
        sleep 0.5
      done
      az_pg_stop "$dir"
    fi
    az_say "PostgreSQL did not start on port $port (try $try); trying another port"
  done
  [[ -f $AZ_PG_LOG ]] && tail -n 20 "$AZ_PG_LOG" >&2
  az_die "could not start PostgreSQL"
}

az_pg_stop() {
  local dir=$1
  [[ -f $dir/pg/data/postmaster.pid ]] || return 0
  az_pg_run "$AZ_PG_BIN/pg_ctl" -D "$dir/pg/data" -m fast -w -t 30 stop \
    >/dev/null 2>&1 </dev/null ||
    az_pg_run "$AZ_PG_BIN/pg_ctl" -D "$dir/pg/data" -m immediate -w -t 30 stop \
      >/dev/null 2>&1 </dev/null || true
}

# az_quiet_odbc DIR: points unixODBC at a copy of the system's driver and
# data source lists in DIR in which the drivers' own trace and communication
# logs are off (psqlODBC's Debian entry has CommLog=1, which leaves a
# /tmp/psqlodbc_*.log behind for every process that connects).
az_quiet_odbc() {
  local dir=$1 sys=${ODBCSYSINI:-/etc}
  mkdir -p "$dir"
  if [[ -f $sys/odbcinst.ini ]]; then
    sed -E 's/^([[:space:]]*(CommLog|Debug|Trace)[[:space:]]*=).*/\10/I' "$sys/odbcinst.ini" >"$dir/odbcinst.ini"
  else
    : >"$dir/odbcinst.ini"
  fi
  if [[ -f $sys/odbc.ini ]]; then cp "$sys/odbc.ini" "$dir/odbc.ini"; else : >"$dir/odbc.ini"; fi
  export ODBCSYSINI=$dir
}
