#!/usr/bin/env bash
# Installs an already-built tree into a temporary prefix and checks what lands
# there; with --with-program also starts the installed program (offscreen) and
# ends it with SIGTERM.
#   check_install.sh BUILD_DIR [--with-program]
set -euo pipefail
build="$1"
with_program=0
[ "${2:-}" = --with-program ] && with_program=1

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check_install: $*" >&2
  exit 1
}

# A prefix with a space: the installed files must still name their paths right.
prefix="$work/the prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# A prefix the desktop file could not name is refused before anything is installed.
bad="$work/bad\$prefix"
if cmake --install "$build" --prefix "$bad" >/dev/null 2>&1; then fail "installed into $bad"; fi
[ ! -e "$bad" ] || fail "a refused installation left files in $bad"

name=quillmere-remote-client
lib="$prefix/lib/$name"
[ -x "$lib/$name-helper" ] || fail "no helper in $lib"
"$lib/$name-helper" --help >/dev/null || fail "the installed helper does not run"
[ -s "$lib/openssl.conf" ] || fail "no openssl.conf in $lib"
[ ! -e "$lib/ca.crt" ] || fail "ca.crt is the service's, not ours to install"

desktop="$prefix/share/applications/$name.desktop"
desktop-file-validate "$desktop" || fail "$desktop does not validate"
for line in "Name=Quillmere Remote Client" "Icon=$name" "Categories=Network;RemoteAccess;" "Terminal=false" \
            "StartupWMClass=$name" "Exec=\"$prefix/bin/$name\""; do
  grep -qxF "$line" "$desktop" || fail "$desktop lacks the line $line"
done

# PNG signature, then the header chunk's width and height (big-endian).
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$name.png"
  [ -f "$png" ] || fail "no icon $png"
  [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done

service="$prefix/lib/systemd/system/$name-helper.service"
[ -f "$service" ] || fail "no $service"
grep -qxF "ExecStart=\"$lib/$name-helper\" --run-dir /run/quillmere" "$service" || fail "$service starts something else"
grep -qxF "RuntimeDirectory=quillmere" "$service" || fail "$service makes no run folder"
! grep -q "^User=" "$service" || fail "the helper must run as root"
[ -z "$(find "$prefix" -path '*wants*' -print -quit)" ] || fail "the service must not be enabled by installing"

if ((with_program)); then
  [ -x "$lib/$name" ] || fail "no program in $lib"
  [ -L "$prefix/bin/$name" ] && [ "$(readlink -f "$prefix/bin/$name")" = "$(readlink -f "$lib/$name")" ] ||
    fail "$prefix/bin/$name is no link to the program"
  # A home of its own: settings, data, log and run folders inside the work folder.
  home="$work/home"
  mkdir -p "$home/run" "$home/data" "$home/machine" "$home/user" "$home/classes" "$home/common" "$home/tmp" "$home/xdg-run"
  chmod 700 "$home/xdg-run" "$home/tmp"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/xdg-run" \
      QM_RUN_DIR="$home/run" QM_REGISTRY_MACHINE_DIR="$home/machine" QM_REGISTRY_USER_DIR="$home/user" \
      QM_REGISTRY_CLASSES_DIR="$home/classes" QM_COMMON_APPDATA_DIR="$home/common" QM_TEMP_DIR="$home/tmp" \
      QT_QPA_PLATFORM=offscreen "$prefix/bin/$name" >"$work/program.log" 2>&1 &
  pid=$!
  # Up once its main window holds the upgrade mutex (a lock file in the run folder).
  for _ in $(seq 1 300); do
    if ls "$home/run" 2>/dev/null | grep -q QuillmereRemoteClientUpgrade; then break; fi
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the installed program ended at start"; }
    sleep 0.1
  done
  ls "$home/run" | grep -q QuillmereRemoteClientUpgrade || fail "the installed program did not come up"
  kill -TERM "$pid"
  rc=0
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the installed program did not end on SIGTERM"
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" = 0 ] || { cat "$work/program.log" >&2; fail "the installed program ended with code $rc on SIGTERM"; }
fi
echo "check_install: installed layout is right"
