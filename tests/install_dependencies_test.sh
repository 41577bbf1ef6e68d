#!/usr/bin/env bash
# tools/install_dependencies.sh against stand-ins of dpkg-query, apt-get, sudo and id: it
# says that it will install, and through sudo, before it runs either; QV_SKIP_INSTALL=1
# runs neither and names what is missing.
#
#   tests/install_dependencies_test.sh SOURCE_DIR
set -euo pipefail
script=$1/tools/install_dependencies.sh
dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-install-test-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
log=$dir/log  # the script's standard error and every stand-in's call, in order

# zip is missing until apt-get installs it; every other package is there.
cat >"$dir/bin/dpkg-query" <<EOF
#!/bin/sh
for last; do :; done
[ "\$last" = zip ] && ! [ -e "$dir/zip-installed" ] && exit 1
echo "install ok installed"
EOF
cat >"$dir/bin/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >>"$log"
case " \$* " in *" install "*) touch "$dir/zip-installed" ;; esac
EOF
cat >"$dir/bin/sudo" <<EOF
#!/bin/sh
echo "sudo \$*" >>"$log"
[ "\$1" = -n ] && exit 0
exec "\$@"
EOF
cat >"$dir/bin/id" <<EOF
#!/bin/sh
echo "\${STAND_IN_UID:-0}"
EOF
# The foreign architectures dpkg knows: none until one is added.
cat >"$dir/bin/dpkg" <<EOF
#!/bin/sh
echo "dpkg \$*" >>"$log"
case \$1 in
  --print-foreign-architectures) cat "$dir/foreign" 2>/dev/null ;;
  --add-architecture) echo "\$2" >>"$dir/foreign" ;;
esac
EOF
chmod +x "$dir/bin"/*

failed=0
fail() { echo "FAILED: $*" >&2; sed 's/^/  | /' "$log" >&2; failed=1; }
run() {  # UID SETTINGS...: runs the script as that user, with those settings
  local uid=$1
  shift
  rm -f "$log" "$dir/zip-installed"
  touch "$log"
  # The caller's own QV_SKIP_INSTALL (the README's way to run the suite) is not the case's.
  env -u QV_SKIP_INSTALL "$@" STAND_IN_UID="$uid" PATH="$dir/bin:$PATH" \
    bash "$script" "${PURPOSE:-demo}" </dev/null 2>>"$log"
}
# The number of the first line of the log that holds TEXT, or 0.
line_of() { grep -nF -- "$1" "$log" | head -1 | cut -d: -f1 || true; }

# An ordinary user with sudo: warned, with sudo named, before sudo runs.
run 1000 || fail "the install as an ordinary user failed"
warned=$(line_of "Installing the missing Debian packages zip with sudo apt-get")
first_sudo=$(grep -n '^sudo apt-get' "$log" | head -1 | cut -d: -f1)
[ -n "$warned" ] && [ -n "$first_sudo" ] && [ "$warned" -lt "$first_sudo" ] ||
  fail "no warning naming sudo before sudo apt-get"
[ -n "$(line_of QV_SKIP_INSTALL=1)" ] || fail "the warning does not say how to skip"
grep -q '^sudo apt-get install .* zip$' "$log" || fail "zip was not installed through sudo"

# Root: warned without sudo, and sudo is never run.
run 0 || fail "the install as root failed"
[ -n "$(line_of "Installing the missing Debian packages zip with apt-get;")" ] ||
  fail "no warning before apt-get as root"
! grep -q '^sudo' "$log" || fail "sudo run as root"

# QV_SKIP_INSTALL=1: nothing run, the missing package and its line named, the job goes on.
for uid in 0 1000; do
  run "$uid" QV_SKIP_INSTALL=1 || fail "QV_SKIP_INSTALL=1 stopped the job (uid $uid)"
  ! grep -q '^sudo\|^apt-get' "$log" || fail "QV_SKIP_INSTALL=1 still ran apt-get (uid $uid)"
  [ -n "$(line_of "sudo apt-get install -y zip")" ] ||
    fail "QV_SKIP_INSTALL=1 does not name the missing package (uid $uid)"
done

# A cross build's libraries: their architecture is added to dpkg's before the package lists
# are brought up to date, and once only.
PURPOSE=arm64 run 0 || fail "the install for arm64 failed"
added=$(line_of "dpkg --add-architecture arm64")
updated=$(line_of "apt-get update")
[ -n "$added" ] && [ -n "$updated" ] && [ "$added" -lt "$updated" ] ||
  fail "arm64 was not added to dpkg's architectures before apt-get update"
PURPOSE=arm64 run 0 || fail "the second install for arm64 failed"
[ "$(cat "$dir/foreign")" = arm64 ] || fail "arm64 was added to dpkg's architectures again"

[ $failed -eq 0 ] && echo "install_dependencies.sh warns before installing and can skip it"
exit $failed
