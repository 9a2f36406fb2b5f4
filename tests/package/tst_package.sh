#!/usr/bin/env bash
# The Debian package, as a store's IT person meets it: packed from the build
# folder given, checked by lintian and desktop-file-validate, installed with
# dpkg -i on this machine, its files, owners and modes checked, --version and
# --help run, the installed program started offscreen as two operator
# accounts whose log lines must both land in the shared log, autozel-tool
# check and a backup run as operators and the nightly backup service started
# by hand (succeeding, and failing on a BAK it cannot write), then removed
# (DAT and LOG stay) and purged (they go). Needs root (or sudo without a
# password); without it the test is skipped (exit 77).
#   tests/package/tst_package.sh BUILD_FOLDER
set -euo pipefail

BUILD=$(cd "${1:?build folder}" && pwd)
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib.sh
source "$HERE/../../scripts/lib.sh"
AZ_BUILD=$BUILD

if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    exec sudo -n bash "${BASH_SOURCE[0]}" "$BUILD"
  fi
  echo "SKIP: the package test installs the package and adds operator accounts;" \
       "it needs root rights or sudo without a password" >&2
  exit 77
fi

STORE=/opt/autozel
failures=0
check() { # check DESCRIPTION COMMAND...: a named check; a failure is counted, not fatal
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
mode_of() { stat -c '%a %U:%G' "$1"; }
has_mode() { [[ $(mode_of "$1") == "$2" ]] || { echo "  $1 is $(mode_of "$1"), not $2" >&2; return 1; }; }

for tool in lintian desktop-file-validate dpkg-deb cpack sqlite3 iconv runuser useradd; do
  command -v "$tool" >/dev/null || az_die "$tool is missing (scripts/test installs what the tests need)"
done
if dpkg-query -W -f='${db:Status-Abbrev}' autozel 2>/dev/null | grep -q '^.i'; then
  az_die "the package autozel is installed on this machine: this test installs, removes and purges" \
    "its own, which deletes $STORE/DAT and LOG; keep what you need and run dpkg --purge autozel first"
fi
[[ ! -e $STORE ]] || az_die "$STORE exists without the package: move it away first"

WORK=$(mktemp -d /tmp/autozel-package.XXXXXX)
chmod 755 "$WORK"
OPERATORS=("azop$$a" "azop$$b")
PIDS=()
cleanup() {
  local pid user
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  for user in "${OPERATORS[@]}"; do
    if getent passwd "$user" >/dev/null; then userdel "$user" >/dev/null 2>&1 || true; fi
  done
  dpkg --purge autozel >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# --- the package file ----------------------------------------------------
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
(cd "$BUILD" && cpack --config CPackConfig.cmake -B "$WORK/dist" </dev/null >"$WORK/cpack.log" 2>&1) ||
  { cat "$WORK/cpack.log" >&2; az_die "cpack failed"; }
DEB=$WORK/dist/autozel_${version}_amd64.deb
[[ -f $DEB ]] || az_die "no $DEB: $(ls "$WORK/dist")"

depends=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $depends"
check "Depends names the run-time packages" \
  bash -c 'for p in libqt6core6 libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libodbc2 odbcinst \
             odbc-postgresql tdsodbc odbc-mdbtools fonts-arphic-uming qt6-translations-l10n; do
             [[ ", $1," == *", $p"[\ ,]* ]] || { echo "  missing $p" >&2; exit 1; }; done' _ "$depends"
check "Depends names no build tool" \
  bash -c '! grep -Eq "(^|, )(build-essential|cmake|ninja-build|g\+\+|qt6-base-dev|[a-z0-9.+-]+-dev)( |,|$)" <<<"$1"' _ "$depends"

# lintian: no error; warnings and overrides are listed for the reader
lintian --info --display-info --show-overrides "$DEB" >"$WORK/lintian.log" 2>&1 || true
cat "$WORK/lintian.log"
check "lintian reports no error" bash -c '! grep -q "^E: " "$1"' _ "$WORK/lintian.log"

# --- installation --------------------------------------------------------
dpkg -i "$DEB" </dev/null >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; az_die "dpkg -i failed"; }

check "desktop-file-validate has nothing to say" \
  bash -c '[[ -z $(desktop-file-validate /usr/share/applications/autozel.desktop 2>&1) ]]'
check "group autozel is a system group" \
  bash -c 'gid=$(getent group autozel | cut -d: -f3) && [[ -n $gid && $gid -lt 1000 ]]'
check "program" has_mode $STORE/BIN/AutoZEL "755 root:root"
check "tool" has_mode $STORE/BIN/autozel-tool "755 root:root"
check "/usr/bin/autozel-tool runs the tool" \
  bash -c '[[ $(readlink /usr/bin/autozel-tool) == /opt/autozel/BIN/autozel-tool ]]'
check "BAK only for the operators" has_mode $STORE/BAK "2770 root:autozel"
for f in /lib/systemd/system/autozel-backup.service /lib/systemd/system/autozel-backup.timer \
         /usr/share/bash-completion/completions/autozel-tool /usr/share/man/man1/autozel-tool.1.gz; do
  check "$f" has_mode "$f" "644 root:root"
done
check "the backup timer is off until enabled" \
  bash -c '! ls /etc/systemd/system/*.wants/autozel-backup.timer >/dev/null 2>&1'
check "bash completes the tool's commands" \
  bash -c 'source "$1" && COMP_WORDS=(autozel-tool back) COMP_CWORD=1 && _autozel_tool &&
           [[ ${COMPREPLY[*]} == "backup backup-menu backup-menu-system" ]]' _ /usr/share/bash-completion/completions/autozel-tool
check "program is stripped" bash -c '! readelf -S "$1" | grep -Eq "\.symtab|\.debug_info"' _ $STORE/BIN/AutoZEL
check "message database" has_mode $STORE/BIN/VXMSG.MDB "644 root:root"
check "message database holds the messages" \
  bash -c '[[ $(sqlite3 "$1" "SELECT count(*) FROM Msg") -gt 0 ]]' _ $STORE/BIN/VXMSG.MDB
check "DAT shared by the operators" has_mode $STORE/DAT "2775 root:autozel"
check "LOG shared by the operators" has_mode $STORE/LOG "2775 root:autozel"
check "first settings file" has_mode $STORE/DAT/VXPARAM.INI "640 root:autozel"
check "first settings file is the example, in code page 950 with CR LF" \
  bash -c 'cmp -s "$1" /usr/share/autozel/VXPARAM.INI && grep -q $'"'"'^\[PARAM\]\r$'"'"' "$1"' _ $STORE/DAT/VXPARAM.INI
check "/usr/bin/autozel starts the program" bash -c '[[ $(readlink /usr/bin/autozel) == /opt/autozel/BIN/AutoZEL ]]'
for f in /usr/share/applications/autozel.desktop /usr/share/icons/hicolor/scalable/apps/autozel.svg \
         /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/autozel.png \
         /usr/share/man/man1/autozel.1.gz /usr/share/doc/autozel/copyright /usr/share/doc/autozel/changelog.gz; do
  check "$f" has_mode "$f" "644 root:root"
done
check "manual page holds the exit status" bash -c 'zcat /usr/share/man/man1/autozel.1.gz | grep -q "^\.SH EXIT STATUS"'
for driver in "PostgreSQL Unicode" FreeTDS MDBTools; do
  check "ODBC driver $driver registered" bash -c 'odbcinst -q -d -n "$1" >/dev/null' _ "$driver"
done

# --version and --help: no window, so no graphical session is needed
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb autozel --version) && rc=0 || rc=$?
check "autozel --version" bash -c '[[ $1 == 0 && $2 == "AutoZEL $3" ]]' _ "$rc" "$out" "$version"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb autozel --help) && rc=0 || rc=$?
echo "$out"
check "autozel --help names the installed folders" \
  bash -c '[[ $1 == 0 ]] && for p in /opt/autozel/BIN/AutoZEL /opt/autozel/DAT/VXPARAM.INI \
             /opt/autozel/LOG/AutoZEL.LOG /opt/autozel/LOG/AutoZEL.ERR; do grep -qF "$p" <<<"$2" || exit 1; done' \
  _ "$rc" "$out"

# --- two operators, one log ----------------------------------------------
# The demo's POS and reservation databases, and settings whose customer
# display ports lead nowhere: each operator's start logs its own port.
az_demo_layout "$WORK/demo" >/dev/null
install -m 0664 "$WORK/demo/DAT/POS.db" "$WORK/demo/DAT/ZEL.db" $STORE/DAT/
printf '%s\r\n' '[PARAM]' 'GCNT=Provider=SQLite;Data Source=../DAT/POS.db' \
  '[PORTS]' 'COM8=/nonexistent/autozel-com8' 'COM9=/nonexistent/autozel-com9' >$STORE/DAT/VXPARAM.INI
cp $STORE/DAT/VXPARAM.INI "$WORK/settings.ini"

# run_operator USER PORT: starts the installed program as USER, whose
# customer display is on PORT, and ends it once its line is in the log.
run_operator() {
  local user=$1 port=$2 home=$WORK/$1 pid line i
  useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin \
    --comment "AutoZEL package test" --groups autozel "$user"
  mkdir -p "$home/config/QN3" "$home/run"
  printf '[CD]\nCDtype=%s\nCDport=%s\n' "$port" "$port" >"$home/config/QN3/QN3.ini"
  chown -R "$user:" "$home"
  chmod 700 "$home/run"
  line="CD連接埠:${port}無法開啟"
  # runuser gives the account its groups, as a login does; the usual umask
  (cd / && umask 022 && exec runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" \
      QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/run" \
      autozel) >"$WORK/$user.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  for i in $(seq 1 120); do
    if [[ -f $STORE/LOG/AutoZEL.LOG ]] && iconv -f CP950 -t UTF-8 $STORE/LOG/AutoZEL.LOG | grep -qF "$line"; then
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check "the log line of $user ($port) landed" \
    bash -c 'iconv -f CP950 -t UTF-8 "$1" | grep -qF "$2"' _ $STORE/LOG/AutoZEL.LOG "$line"
}
run_operator "${OPERATORS[0]}" COM8
check "the log file the first operator made is shared" \
  has_mode $STORE/LOG/AutoZEL.LOG "664 ${OPERATORS[0]}:autozel"
run_operator "${OPERATORS[1]}" COM9
check "the first operator's line is still there" \
  bash -c 'iconv -f CP950 -t UTF-8 "$1" | grep -qF "CD連接埠:COM8無法開啟"' _ $STORE/LOG/AutoZEL.LOG
if [[ -f $STORE/LOG/AutoZEL.ERR ]]; then
  echo "--- AutoZEL.ERR"
  iconv -f CP950 -t UTF-8 $STORE/LOG/AutoZEL.ERR
fi
check "no error report" test ! -e $STORE/LOG/AutoZEL.ERR
echo "--- AutoZEL.LOG"
iconv -f CP950 -t UTF-8 $STORE/LOG/AutoZEL.LOG

# --- the tool, as an operator and as the nightly service -------------------
# run_tool USER ARGS...: the installed tool as an operator, from /, no display.
run_tool() {
  local user=$1
  shift
  (cd / && umask 022 && exec runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$WORK/$user" \
      XDG_CONFIG_HOME="$WORK/$user/config" autozel-tool "$@")
}
out=$(env -u DISPLAY -u WAYLAND_DISPLAY autozel-tool --version) && rc=0 || rc=$?
check "autozel-tool --version" bash -c '[[ $1 == 0 && $2 == "autozel-tool (AutoZEL) $3" ]]' _ "$rc" "$out" "$version"
out=$(run_tool "${OPERATORS[0]}" check 2>&1) && rc=0 || rc=$?
echo "$out"
check "autozel-tool check passes for an operator" test "$rc" = 0

# A store whose POS database has a day of transactions yesterday.
yesterday=$(date -d yesterday +%Y/%m/%d)
sqlite3 -bail "$WORK/backup.db" <"$HERE/../fixture/pos_schema_pg.sql"
sqlite3 -bail "$WORK/backup.db" "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '$yesterday');
  INSERT INTO M_CHECK (OPDate, UserID, CheckAmt, POSID) VALUES ('$yesterday 00:00:00', 'U1', 1320, 'P1');"
install -m 0664 "$WORK/backup.db" $STORE/DAT/BACKUP.db
printf '%s\r\n' '[PARAM]' 'GCNT=Provider=SQLite;Data Source=../DAT/BACKUP.db' >$STORE/DAT/VXPARAM.INI
dated=$STORE/BAK/TXN_$(date -d yesterday +%Y%m%d).TXT
out=$(run_tool "${OPERATORS[1]}" backup yesterday "$WORK/${OPERATORS[1]}/day.txt" 2>&1) && rc=0 || rc=$?
echo "$out"
check "an operator backs up a day" \
  bash -c '[[ $1 == 0 ]] && head -n 1 "$2" | grep -qx $'"'"'TABLECSV_M_CHECK\r'"'"'' _ "$rc" "$WORK/${OPERATORS[1]}/day.txt"

# The service as the timer starts it: by systemd where it runs, else its
# command line as an operator of the group with the unit's umask.
unit=/lib/systemd/system/autozel-backup.service
run_service() {
  if [[ -d /run/systemd/system ]]; then
    systemctl start autozel-backup.service
  else
    local command
    read -ra command <<<"$(sed -n 's/^ExecStart=//p' "$unit")"
    (cd / && umask "$(sed -n 's/^UMask=//p' "$unit")" &&
      exec runuser -u "${OPERATORS[0]}" -g autozel -- env -i PATH=/usr/bin:/bin \
        XDG_CONFIG_HOME="$WORK/${OPERATORS[0]}/config" "${command[@]}")
  fi
}
run_service && rc=0 || rc=$?
check "the backup service backs up yesterday into BAK" \
  bash -c '[[ $1 == 0 ]] && cmp -s "$2" "$3"' _ "$rc" "$dated" "$WORK/${OPERATORS[1]}/day.txt"
check "the backup is the operators' only" bash -c '[[ $(stat -c "%a %G" "$1") == "660 autozel" ]]' _ "$dated"
check "the backup leaves a line in the run log" \
  bash -c 'iconv -f CP950 -t UTF-8 "$1" | grep -qF "交易備份：$2 → $3"' _ $STORE/LOG/autozel-tool.LOG "$yesterday" "$dated"
rm -f "$dated"
chmod 0550 $STORE/BAK
run_service && rc=0 || rc=$?
chmod 2770 $STORE/BAK
check "a backup that cannot be written fails the service" bash -c '[[ $1 != 0 && ! -e $2 ]]' _ "$rc" "$dated"
cp "$WORK/settings.ini" $STORE/DAT/VXPARAM.INI
rm -f $STORE/DAT/BACKUP.db

# --- upgrade, removal, purge ---------------------------------------------
dpkg -i "$DEB" </dev/null >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; az_die "reinstalling failed"; }
check "the store's settings survive a new installation" cmp -s $STORE/DAT/VXPARAM.INI "$WORK/settings.ini"
dpkg -r autozel </dev/null >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; az_die "dpkg -r failed"; }
check "removal takes the program" test ! -e $STORE/BIN/AutoZEL -a ! -L /usr/bin/autozel
check "removal takes the tool and its units" \
  test ! -e $STORE/BIN/autozel-tool -a ! -L /usr/bin/autozel-tool -a ! -e /lib/systemd/system/autozel-backup.timer
check "removal keeps the settings and databases" \
  bash -c 'cmp -s "$1/DAT/VXPARAM.INI" "$2" && test -f "$1/DAT/POS.db"' _ $STORE "$WORK/settings.ini"
check "removal keeps the logs" test -f $STORE/LOG/AutoZEL.LOG
dpkg --purge autozel </dev/null >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; az_die "dpkg --purge failed"; }
check "purge takes the settings file and the logs" test ! -e $STORE/DAT/VXPARAM.INI -a ! -e $STORE/LOG
check "purge keeps the store's database" test -f $STORE/DAT/POS.db
check "purge says what it kept" grep -q "DAT is kept" "$WORK/dpkg.log"
rm -rf $STORE

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
