#!/usr/bin/env bash
# Lets wine run 32-bit programs on machines whose kernel refuses i386 code:
# Debian's own wine32 runs, with its i386 preloader started under user-mode
# qemu. Only apt-get and dpkg; safe to run again (it does nothing then).
#
# What was measured: qemu 7.2 (bookworm's qemu-user-static) crashed programs
# with four or more threads; qemu 10 from bookworm-backports runs them. That
# qemu is only unpacked into a folder of its own (its binary is static), so
# the machine's apt set-up gains no backports source.
#
# Afterwards every program, 32- or 64-bit, starts as /usr/lib/wine/wine64
# PROGRAM: the plain `wine` script now picks the i386 loader and fails.
set -euo pipefail

preloader=/usr/lib/wine/wine-preloader
qemu_dir=/usr/local/lib/wine32-qemu
qemu="$qemu_dir/usr/bin/qemu-i386"
marker="# wine32 under qemu-i386"

# --check: only says whether it is all in place (exit 0) or not (exit 1).
if [[ -x $qemu ]] && grep -qs "$marker" "$preloader" && [[ -f /usr/lib/wine/wine-preloader.static ]] &&
  dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
  [[ ${1:-} == --check ]] || echo "already in place"
  exit 0
fi
[[ ${1:-} != --check ]] || exit 1

# Standard output says each step in a line; apt's and dpkg's own output goes
# to standard error.
say() { echo "$*"; }
apt_quiet() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o Dpkg::Use-Pty=0 "$@" >&2; }

dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
# The lists may predate the i386 architecture (or be missing); the caller may
# have just refreshed them, so only then is another update worth its time.
if ! apt-cache show wine32:i386 >/dev/null 2>&1; then
  say "refreshing apt's package lists for the i386 architecture"
  apt_quiet update
fi
say "downloading and setting up wine32:i386: $(bash "$(dirname "$0")/apt_download_size.sh" wine wine64 wine32:i386)"
apt_quiet install --no-install-recommends wine wine64 wine32:i386

# The i386 preloader is an i386 file the kernel refuses: move it aside for good
# (a later wine32 upgrade keeps writing to the diverted name, not over ours).
say "running wine's i386 preloader through qemu-i386"
if ! dpkg-divert --list "$preloader" | grep -q wine-preloader.distrib; then
  dpkg-divert --add --rename --divert "$preloader.distrib" "$preloader" >&2
fi
apt_quiet install --no-install-recommends wine32-preloader:i386

# qemu 10 from the backports suite of the same mirror the machine already uses.
if [[ ! -x $qemu ]]; then
  say "downloading qemu-i386 10 from bookworm-backports into $qemu_dir"
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
    awk '$2 == "bookworm" { print $1; exit }')
  [[ -n $mirror ]] || { echo "setup_wine32: no bookworm source in apt's lists" >&2; exit 1; }
  apt_state=$(mktemp -d)
  trap 'rm -rf "$apt_state"' EXIT
  mkdir -p "$apt_state/lists/partial" "$apt_state/archives/partial"
  echo "deb [arch=amd64] ${mirror%/} bookworm-backports main" >"$apt_state/sources.list"
  backports=(-o Dir::Etc::sourcelist="$apt_state/sources.list" -o Dir::Etc::sourceparts=/nonexistent
    -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache::Archives="$apt_state/archives"
    -o APT::Sandbox::User=root)
  apt_quiet "${backports[@]}" update
  (cd "$apt_state" && apt_quiet "${backports[@]}" download qemu-user/bookworm-backports)
  rm -rf "$qemu_dir"
  mkdir -p "$qemu_dir"
  dpkg-deb -x "$apt_state"/qemu-user_*.deb "$qemu_dir"
  [[ -x $qemu ]] || { echo "setup_wine32: $qemu missing from the qemu-user package" >&2; exit 1; }
fi

cat >"$preloader.tmp" <<EOF
#!/bin/sh
$marker
exec $qemu /usr/lib/wine/wine-preloader.static "\$@"
EOF
chmod 755 "$preloader.tmp"
mv "$preloader.tmp" "$preloader"
