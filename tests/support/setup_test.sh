#!/usr/bin/env bash
# scripts/setup against stand-ins for the package tools (apt-get, dpkg-query, sudo, npm) in a small copy of
# the checkout: it waits, saying so, while another package manager holds its lock, gives up once the wait's
# bound has passed, and runs npm ci only where node_modules is missing or package-lock.json changed.
# setup_test.sh <checkout> <empty work folder>
set -uo pipefail
source_dir=$1 work=$2
rm -rf "$work"; mkdir -p "$work/tree/scripts" "$work/tree/frontend" "$work/bin"
cp "$source_dir/scripts/setup" "$work/tree/scripts/setup"
echo "some-package" >"$work/tree/scripts/packages.txt"
echo '{"lockfileVersion": 3}' >"$work/tree/frontend/package-lock.json"
calls="$work/calls"
# apt-get answers as when another package manager holds the lock, as many times as $work/locked says.
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$calls"
left=\$(cat "$work/locked")
if [ "\$left" -gt 0 ]; then
  echo \$((left - 1)) >"$work/locked"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
STUB
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\necho "npm $*" >>"%s"\nmkdir -p node_modules\n' "$calls" >"$work/bin/npm"
chmod +x "$work/bin/"*
failures=0
check() {  # check CASE CONDITION...
  local case=$1; shift
  if "$@"; then echo "ok $case"; else echo "FAIL $case"; failures=$((failures + 1)); fi
}
setup() { PATH="$work/bin:$PATH" "$work/tree/scripts/setup" >"$work/out" 2>&1; }
count() { grep -c "$1" "$calls" 2>/dev/null || true; }

# The lock held for two tries: one line says the setup waits, then it installs.
: >"$calls"; echo 2 >"$work/locked"
VANTAREL_SETUP_LOCK_WAIT=60 setup; status=$?
check "waits for the lock, then installs" test "$status" -eq 0
check "says once that it waits" test "$(grep -c 'another package manager holds its lock; waiting' "$work/out")" -eq 1
check "tries apt-get update again" test "$(count 'apt-get .*update')" -eq 3
check "installs what is missing" test "$(count 'apt-get .*install.*some-package')" -eq 1

# The lock never let go: the setup ends, with apt's reason, once its bound has passed.
: >"$calls"; echo 1000 >"$work/locked"
started=$SECONDS
VANTAREL_SETUP_LOCK_WAIT=5 setup; status=$?
check "gives up after the bound" test "$status" -ne 0 -a $((SECONDS - started)) -lt 30
check "shows apt's reason" grep -q 'It is held by process 4242' "$work/out"

# npm ci once for a lock file, again when it changes or node_modules is gone.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/apt-get"
rm -rf "$work/tree/frontend/node_modules"
: >"$calls"
setup; setup
check "npm ci the first time only" test "$(count 'npm ci')" -eq 1
echo '{"lockfileVersion": 3, "changed": true}' >"$work/tree/frontend/package-lock.json"
setup
check "npm ci again for a changed lock file" test "$(count 'npm ci')" -eq 2
rm -rf "$work/tree/frontend/node_modules"
setup
check "npm ci again without node_modules" test "$(count 'npm ci')" -eq 3

[ "$failures" -eq 0 ] && echo "every case as wanted"
exit "$failures"
