#!/usr/bin/env bash
# Runs the module in its host against the sandbox servers on the demo store: installs what
# is missing, builds, starts the sandbox with a fresh demo store in a temporary folder,
# writes a configuration pointing at it, and starts the host with the module opened.
# The sandbox stops and the temporary folder goes when the host exits.
# Extra arguments go to the host (for example --quit-after 5000). PDV_SEED=busy seeds the busy
# store (30,000 NFC-e over the current month) instead of the demo store alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PDV_BUILD_DIR:-$root/build}"
seed="${PDV_SEED:-demo}"
case "$seed" in demo|busy) ;; *) echo "run: PDV_SEED must be demo or busy" >&2; exit 2;; esac

# Without a platform named (or with xcb), Qt opens the X display in DISPLAY and aborts when it
# cannot: find out first, before anything is installed, built or started.
x_display_reachable() {
  local d="${DISPLAY:-}" host n
  [ -n "$d" ] || return 1
  host=${d%%:*}
  n=${d#*:}
  n=${n%%.*}
  case "$n" in ''|*[!0-9]*) return 1;; esac
  if [ -z "$host" ] || [ "$host" = unix ]; then
    # The server's socket, as a file or in the abstract namespace.
    [ -S "/tmp/.X11-unix/X$n" ] || grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null
  else
    timeout 3 bash -c 'exec 3<>"/dev/tcp/$1/$2"' _ "$host" "$((6000 + n))" 2>/dev/null
  fi
}
case "${QT_QPA_PLATFORM:-xcb}" in xcb*) needs_x=1;; *) needs_x=0;; esac
if [ "$needs_x" = 1 ] && ! x_display_reachable; then
  if [ -z "${DISPLAY:-}" ]; then why="no X display is set (DISPLAY is empty)"; else why="the X display \"$DISPLAY\" cannot be reached"; fi
  cat >&2 <<EOF
run: $why, so the module's windows have nowhere to show.
Run it without a display, with QT_QPA_PLATFORM=offscreen:
    QT_QPA_PLATFORM=offscreen bash scripts/run.sh
or on Qt's vnc platform, and watch it from a VNC viewer on port 5900 of this machine:
    QT_QPA_PLATFORM=vnc bash scripts/run.sh
or set DISPLAY to an X display that can be reached.
EOF
  exit 2
fi

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target qarvo-host pdvnfce pdv-sandbox

work=$(mktemp -d "${TMPDIR:-/tmp}/pdv-run.XXXXXX")
sandbox_pid=""
cleanup() {
  if [ -n "$sandbox_pid" ] && kill -0 "$sandbox_pid" 2>/dev/null; then
    kill -TERM "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The backend's port is fixed at 8000: take the first loopback address where it is free.
# The one-off password reaches the sandbox in a file only this user can read, never on a
# command line, which every user sees.
password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
(umask 077; printf '%s\n' "$password" >"$work/password")
address=""
for n in $(seq 1 40); do
  candidate="127.0.0.$n"
  "$build/sandbox/pdv-sandbox" --backend "$candidate:8000" --dfe "$candidate:8001" --data "$work/data" \
    --seed "$seed" --user admin --realm Korvane --password-file "$work/password" >"$work/sandbox.log" 2>&1 &
  sandbox_pid=$!
  for _ in $(seq 1 50); do
    if grep -q "backend on" "$work/sandbox.log" 2>/dev/null; then address=$candidate; break; fi
    kill -0 "$sandbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$address" ] && break
  kill -TERM "$sandbox_pid" 2>/dev/null || true
  wait "$sandbox_pid" 2>/dev/null || true
  sandbox_pid=""
done
if [ -z "$address" ]; then
  echo "run: the sandbox could not start on any 127.0.0.N:8000" >&2
  cat "$work/sandbox.log" >&2 || true
  exit 1
fi
rm -f "$work/password"
echo "run: sandbox on $address (backend 8000, DFe service 8001), data in $work/data"

# Without a runtime folder Qt would leave one in the temporary folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
# Drive C: of the module's Windows paths is a folder of the temporary one.
export PDV_DRIVE_C="$work/C"
mkdir -p "$PDV_DRIVE_C/Qarvo/Bin"
# The host's ini is ANSI (Windows-1252) with CR LF lines. The backend's credentials are there
# as the Digest HA1 only, never the password, and the file is for this user's eyes alone.
ha1=$(printf '%s' "admin:Korvane:$password" | md5sum | cut -d' ' -f1)
(umask 077
 printf '[General]\r\nHost=%s\r\nHostDFe=%s\r\nPort=8001\r\nTEF=N\xC3O INTEGRADO\r\nNFCePrinter=\r\nClientePadrao=\r\nStoreDefault=lojademo\r\nBackendHA1=%s\r\n' \
   "$address" "$address" "$ha1" >"$PDV_DRIVE_C/Qarvo/Bin/Qarvo.ini")

status=0
"$build/bin/qarvo-host" --open "$@" || status=$?
exit $status
