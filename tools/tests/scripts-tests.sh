#!/usr/bin/env bash
# The command lines of tools/install-deps and the rebuilds of tools/run, with stand-ins on
# PATH for apt, dpkg, cmake, the bus and the programs: nothing is installed, built or
# started for real, and each case records what the script asked of them.
#   tools/tests/scripts-tests.sh
set -uo pipefail
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() {
  local name=$1 condition=$2
  if eval "$condition"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: $condition"
    [[ -s $work/out ]] && sed 's/^/  out: /' "$work/out"
    [[ -s $work/calls ]] && sed 's/^/  call: /' "$work/calls"
  fi
}

# Stand-ins that note their command line in $work/calls.
fakes=$work/bin
mkdir -p "$fakes"
for name in apt-get sudo cmake; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$name" "$work" >"$fakes/$name"
done
# Every package is installed, but for the one named "absent".
cat >"$fakes/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
[ "$last" = absent ] && exit 1
printf 'install ok installed'
FAKE
printf '#!/bin/sh\necho "   boolean true"\n' >"$fakes/dbus-send"
chmod +x "$fakes"/*

# --- tools/install-deps: argument, expected status, what the output holds, whether apt runs.
printf '# a list\nabsent\n' >"$work/list"
printf 'bash # present\n' >"$work/present"
install_cases=(
  "--help|0|usage: tools/install-deps|no"
  "-h|0|as root|no"
  "--list|2|usage: tools/install-deps|no"
  "-x|2|usage: tools/install-deps|no"
  "$work/missing|1|no package list|no"
  "$work/present|0||no"
  "$work/list|0|installing 1 package(s): absent|yes"
)
for row in "${install_cases[@]}"; do
  IFS='|' read -r argument status says apt <<<"$row"
  : >"$work/calls"
  PATH=$fakes:$PATH "$tools/install-deps" "$argument" >"$work/out" 2>&1
  rc=$?
  check "install-deps $argument: status" "[[ $rc == $status ]]"
  if [[ -n $says ]]; then
    check "install-deps $argument: says '$says'" "grep -qF -- '$says' '$work/out'"
  else
    check "install-deps $argument: says nothing" "[[ ! -s '$work/out' ]]"
  fi
  if [[ $apt == yes ]]; then
    check "install-deps $argument: installs" "grep -q '^apt-get .*install' '$work/calls'"
    # A second install at the same moment (two CI runs on one machine) failed at dpkg's lock.
    check "install-deps $argument: waits for dpkg's lock" \
      "grep -q '^apt-get -o DPkg::Lock::Timeout=[0-9]* install' '$work/calls'"
  else
    check "install-deps $argument: runs no apt" "! grep -q apt-get '$work/calls'"
  fi
done
: >"$work/calls"
PATH=$fakes:$PATH "$tools/install-deps" a b >"$work/out" 2>&1
check "install-deps with two lists" "[[ $? == 2 ]] && ! grep -q apt-get '$work/calls'"

# --- tools/run's usage: asked for, it is no failure; a wrong argument is.
for row in "--help|0" "-h|0" "--colour|2" "--port|2"; do
  IFS='|' read -r argument status <<<"$row"
  timeout 20 "$tools/run" "$argument" >"$work/out" 2>&1
  rc=$?
  check "run $argument: status" "[[ $rc == $status ]]"
  check "run $argument: prints its usage" "grep -q '^usage: tools/run' '$work/out'"
done

# --- tools/run: the age of each program against the sources, and what it builds.
build=$work/build
mkdir -p "$build/localcloud" "$build/bin"
# The service stand-in prints what the real one prints once it listens, and waits.
cat >"$build/localcloud/localcloud" <<'FAKE'
#!/bin/sh
echo "localcloud: listening on https://127.0.0.1:5999"
echo "Connect a device: abcdefgh"
exec sleep 60
FAKE
printf '#!/bin/sh\necho "program ran"\n' >"$build/bin/corvantine"
chmod +x "$build/localcloud/localcloud" "$build/bin/corvantine"

# cloud's age, program's age, QZ_RUN_NO_BUILD, the targets built.
run_cases=(
  "old|old||localcloud corvantine"
  "new|new||"
  "old|new||localcloud"
  "new|old||corvantine"
  "old|old|1|"
)
for row in "${run_cases[@]}"; do
  IFS='|' read -r cloud_age program_age no_build targets <<<"$row"
  age() { if [[ $1 == old ]]; then echo 2000-01-01; else echo tomorrow; fi; }
  touch -d "$(age "$cloud_age")" "$build/localcloud/localcloud"
  touch -d "$(age "$program_age")" "$build/bin/corvantine"
  home=$work/home
  rm -rf "$home"
  mkdir -p "$home"
  : >"$work/calls"
  env PATH="$fakes:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DISPLAY=:99 \
    QZ_RUN_NO_BUILD="$no_build" timeout 60 "$tools/run" --build-dir "$build" --port 0 \
    >"$work/out" 2>&1
  rc=$?
  name="run with the cloud $cloud_age, the program $program_age${no_build:+, no build}"
  check "$name: status" "[[ $rc == 0 ]] && grep -q 'program ran' '$work/out'"
  built=$(sed -n 's/^cmake --build .* --target //p' "$work/calls" | xargs)
  check "$name: builds '$targets'" "[[ '$built' == '$targets' ]]"
done

# Without a session bus tools/run starts its own with a keyring on it, and runs the program
# only once the keyring holds the secret service's name: a bus that merely can start one
# would start a second keyring for the program's first request.
keyring=$work/keyring-bin
mkdir -p "$keyring"
printf '#!/bin/sh\necho unix:path=%s/bus-socket\nexec sleep 60\n' "$work" >"$keyring/dbus-daemon"
printf '#!/bin/sh\nsleep 1\ntouch %s/owned\nexec sleep 60\n' "$work" >"$keyring/gnome-keyring-daemon"
cat >"$keyring/dbus-send" <<FAKE
#!/bin/sh
case "\$*" in
  *NameHasOwner*) [ -e "$work/owned" ] && echo "   boolean true" || echo "   boolean false" ;;
  *ListActivatableNames*) echo '      string "org.freedesktop.secrets"' ;;
esac
FAKE
printf '#!/bin/sh\n[ -e %s/owned ] && echo "program ran with the keyring" || echo "program ran before it"\n' \
  "$work" >"$build/bin/corvantine"
chmod +x "$keyring"/* "$build/bin/corvantine"
rm -rf "$home" "$work/owned"
mkdir -p "$home"
env -u DBUS_SESSION_BUS_ADDRESS PATH="$keyring:$fakes:$PATH" HOME="$home" \
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" DISPLAY=:99 QZ_RUN_NO_BUILD=1 \
  timeout 60 "$tools/run" --build-dir "$build" --port 0 >"$work/out" 2>&1
check "run without a session bus: the program waits for its keyring" \
  "grep -q 'program ran with the keyring' '$work/out'"

# --- tools/run on a full disk, in a mount namespace of its own whose small file system holds
# the home: a setting it must change is refused with why and the file stays as it was, not
# cut short; settings that hold the values already need no write and the program starts; a
# keyring's secret it cannot write is refused with why, not with base64's write error.
printf '#!/bin/sh\necho "program ran"\n' >"$build/bin/corvantine"
cat >"$work/full-disk.sh" <<'CASE'
set -u
home=$1 out=$2 shift_args=("${@:3}")
mount -t tmpfs -o size=1m tmpfs "$home" || exit 97
run() { env "$@" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  DISPLAY=:99 QZ_RUN_NO_BUILD=1 timeout 60 "${shift_args[@]}" >"$out" 2>&1; }
fill() { cat /dev/zero >"$home/filler" 2>/dev/null; true; }
settings=$home/config/corvantine/desktop.conf
run DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent || exit 96
cp "$settings" "$home.written"
fill
run DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
echo "same values: $?" >>"$out.status"
cmp -s "$settings" "$home.written" && echo "same values: kept" >>"$out.status"
cp "$out" "$out.same"
rm "$home/filler"
# A page of other settings, and a value to add: the new file is longer than the old one's
# page, which a write in place, cut by the full disk, left half written.
{ printf '[Pad]\n'; for n in $(seq 1 200); do printf 'k%03d=vvvvvvvvvvvv\n' "$n"; done; } \
  >"$settings"
cp "$settings" "$home.padded"
fill
run DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
echo "new value: $?" >>"$out.status"
cmp -s "$settings" "$home.padded" && echo "new value: kept" >>"$out.status"
ls -a "$home/config/corvantine" >"$out.files"
cp "$out" "$out.new"
rm "$home/filler"
cp "$home.written" "$settings"
rm -rf "$home/data/corvantine-keyring"
fill
run -u DBUS_SESSION_BUS_ADDRESS PATH="$KEYRING_PATH"
echo "secret: $?" >>"$out.status"
cp "$out" "$out.secret"
CASE
full=$work/full-home
mkdir -p "$full"
: >"$work/full.status"
rm -f "$work/owned"
env PATH="$fakes:$PATH" KEYRING_PATH="$keyring:$fakes:$PATH" \
  unshare --mount --propagation private bash "$work/full-disk.sh" "$full" "$work/full" \
  "$tools/run" --build-dir "$build" --port 0 >"$work/out" 2>&1
rc=$?
check "run on a full disk: a home of its own" "[[ $rc == 0 ]]"
cp "$work/full.same" "$work/out" 2>/dev/null
check "run on a full disk: settings that hold the values start the program" \
  "grep -qx 'same values: 0' '$work/full.status' && grep -qx 'same values: kept' '$work/full.status' \
   && grep -q 'program ran' '$work/out'"
cp "$work/full.new" "$work/out" 2>/dev/null
check "run on a full disk: a setting to change says the disk is full and keeps the file" \
  "grep -qx 'new value: 1' '$work/full.status' && grep -qx 'new value: kept' '$work/full.status' \
   && grep -q 'the disk is full: .*desktop.conf cannot be written' '$work/out' \
   && ! grep -q 'program ran' '$work/out'"
check "run on a full disk: no half-written file is left beside the settings" \
  "[[ \$(grep -c desktop.conf '$work/full.files') == 1 ]]"
cp "$work/full.secret" "$work/out" 2>/dev/null
check "run on a full disk: a keyring's secret says the disk is full" \
  "grep -qx 'secret: 1' '$work/full.status' \
   && grep -q 'the disk is full: .*corvantine-keyring.* cannot be written' '$work/out' \
   && ! grep -q 'write error' '$work/out' && ! grep -q 'program ran' '$work/out'"

# --- tools/area-includes: an area "a" whose source includes a public header of "b" and one
# whose header includes a private header of "b"; the order given, the expected status.
lib=$work/lib
mkdir -p "$lib/src/a" "$lib/src/b" "$lib/include/lib/a" "$lib/include/lib/b"
printf '#include "lib/b/b.h"\n' >"$lib/src/a/a.cpp"
printf '#include "b/b-private.h"\n#include "lib/a/a.h"\n' >"$lib/include/lib/a/a.h"
printf '#pragma once\n' >"$lib/include/lib/b/b.h"
for row in "b,a 0" "a,b 1" "a+b 0" "a 2"; do
  read -r order status <<<"$row"
  "$tools/area-includes" "$lib" --order "$order" >"$work/out" 2>&1
  rc=$?
  check "area-includes --order $order" "[[ $rc == $status ]]"
done
check "area-includes counts both includes" "grep -qx 'a -> b (2)' '$work/out'"

# --- A build without unity sources, the one that shows a file's missing includes, configures
# with the real cmake (stand-ins are only on the PATH of the calls above).
cmake -S "$tools/.." -B "$work/no-unity" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Debug \
  -DQZ_UNITY=OFF -DQZ_BUILD_TESTS=ON >"$work/out" 2>&1
rc=$?
check "configure without unity sources" "[[ $rc == 0 ]]"
check "configure without unity sources makes no unity source" \
  "! grep -q 'unity_[0-9]*_cxx.cxx' '$work/no-unity/build.ninja'"

# --- tools/failure-digest: a log of three tests, the middle one failing with a leak report
# among long output, the last one failing without any output in the log.
temporary=$work/digest/Testing/Temporary
mkdir -p "$temporary"
# The head of a test's output in a LastTest.log: "N/M Test: NAME", then "Output:" and its rule.
output_head() {
  printf '%s Test: %s\nOutput:\n%s\n' "$1" "$2" "$(printf -- '-%.0s' {1..58})"
}
{
  output_head 1/3 Quiet
  printf 'all fine\n<end of output>\nTest Passed.\n'
  output_head 2/3 Leaky
  for n in $(seq 1 200); do echo "noise $n"; done
  printf '==7==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 16 byte(s)\n'
  for n in $(seq 0 9); do echo "    #$n 0x1 in frame$n"; done
  printf 'SUMMARY: AddressSanitizer: 16 byte(s) leaked\n'
  for n in $(seq 1 20); do echo "noise after $n"; done
  printf '<end of output>\nTest Failed.\n'
} >"$temporary/LastTest.log"
printf '2:Leaky\n3:Gone\n' >"$temporary/LastTestsFailed.log"
"$tools/failure-digest" "$work/digest" >"$work/out" 2>&1
rc=$?
check "failure-digest: status" "[[ $rc == 0 ]]"
check "failure-digest: names the failed tests alone" \
  "grep -q '^== Leaky' '$work/out' && grep -q '^== Gone' '$work/out' && ! grep -q Quiet '$work/out'"
check "failure-digest: the report and its first frames, not the noise or the later frames" \
  "grep -q 'detected memory leaks' '$work/out' && grep -q 'frame5' '$work/out' \
   && ! grep -q 'frame7' '$work/out' && ! grep -q 'noise 100$' '$work/out'"
check "failure-digest: the output's last lines" \
  "grep -q 'noise after 20' '$work/out' && ! grep -q 'noise after 8$' '$work/out'"

# A test whose output holds many lines that look like failures before its own assertion:
# the assertion and its values come first, whatever came before them.
{
  output_head 1/1 Noisy
  for n in $(seq 1 60); do echo "qz.library: entryUploadTimer timed out ($n)"; done
  printf '/src/tests/controller-tests.cpp:180: Failure\nExpected equality of these values:\n'
  printf '  refused.count()\n    Which is: 2\n  attempt\n    Which is: 1\n\n'
  for n in $(seq 61 70); do echo "qz.library: entryUploadTimer timed out ($n)"; done
  printf '[  FAILED  ] Controller.Refusal (812 ms)\n<end of output>\nTest Failed.\n'
} >"$temporary/LastTest.log"
printf '1:Noisy\n' >"$temporary/LastTestsFailed.log"
"$tools/failure-digest" "$work/digest" >"$work/out" 2>&1
check "failure-digest: a test's assertion and its values before the lines around them" \
  "sed -n 2p '$work/out' | grep -q 'controller-tests.cpp:180: Failure' \
   && sed -n 3,7p '$work/out' | grep -q 'Which is: 2' \
   && grep -q 'Which is: 1' '$work/out'"

# A suite that CTest killed at its time limit, whose log says only that it failed: the digest
# names the test that was running, far above the end of the suite's output, with its lines.
printf 'add_test(Slow "/bin/true")\nset_tests_properties(Slow PROPERTIES TIMEOUT "300")\n' \
  >"$work/digest/CTestTestfile.cmake"
for row in "300.02 time limit of 300 s struck while Slow.hangs was running" \
  "12.50 output stops inside Slow.hangs"; do
  read -r took said <<<"$row"
  {
    output_head 1/1 Slow
    printf '[ RUN      ] Slow.first\nqz.test: the first one\n[       OK ] Slow.first (3 ms)\n'
    printf '[ RUN      ] Slow.hangs\n'
    for n in $(seq 1 40); do echo "qz.test: waiting for the window ($n)"; done
    printf '<end of output>\nTest time = %s sec\nTest Failed.\n' "$took"
  } >"$temporary/LastTest.log"
  printf '1:Slow\n' >"$temporary/LastTestsFailed.log"
  "$tools/failure-digest" "$work/digest" >"$work/out" 2>&1
  check "failure-digest after $took s: names the test still running" \
    "grep -q '^  its $said$' '$work/out' \
     && grep -q '^-- the last lines of Slow.hangs, still running when Slow ended' '$work/out' \
     && grep -q 'waiting for the window (40)' '$work/out' && ! grep -q 'the first one' '$work/out'"
done
rm "$work/digest/CTestTestfile.cmake"

# --- tools/ci-time: its options are no log's name; a log prints its phases.
for row in "--help 0" "-h 0" "--log 2"; do
  read -r option status <<<"$row"
  (cd "$work" && "$tools/ci-time" "$option") >"$work/out" 2>&1
  rc=$?
  check "ci-time $option" "[[ $rc == $status ]] && grep -q '^usage: tools/ci-time' '$work/out'"
done
printf 'build 100 160 90\ntests 160 220 100\n' >"$work/phases.log"
"$tools/ci-time" "$work/phases.log" >"$work/out" 2>&1
rc=$?
check "ci-time with a log" "[[ $rc == 0 ]] && grep -qE '^total +2:00 +3:10$' '$work/out'"

# --- tools/lsan-retry: a program whose leak check's tracer died at the exit runs once more
# only when everything in it had passed, a test program's or a benchmark program's.
gtest_passed='[==========] 1 test ran.\n[  PASSED  ] 1 test.\n'
gtest_failed='[==========] 1 test ran.\n[  PASSED  ] 0 tests.\n[  FAILED  ] A.b\n'
bench_passed='Benchmark      Time     CPU   Iterations\nBM_A   1 ms   1 ms   1\n'
bench_error='Benchmark      Time     CPU   Iterations\nBM_A   ERROR OCCURRED: wrong\n'
tracer='Tracer caught signal 11: addr=0x1\n==1==LeakSanitizer has encountered a fatal error.\n'
leak='==1==ERROR: LeakSanitizer: detected memory leaks\n'
for row in "gtest_passed tracer 2 0" "bench_passed tracer 2 0" "bench_error tracer 1 1" \
  "bench_passed leak 1 1" "gtest_failed tracer 1 1"; do
  read -r output ending runs status <<<"$row"
  rm -f "$work/runs"
  # The first run ends with its ending; a second one passes.
  cat >"$work/program" <<PROGRAM
#!/usr/bin/env bash
echo run >>"$work/runs"
printf '${!output}'
if [[ \$(wc -l <"$work/runs") == 1 ]]; then printf '${!ending}'; exit 1; fi
PROGRAM
  chmod +x "$work/program"
  "$tools/lsan-retry" "$work/program" >"$work/out" 2>&1
  rc=$?
  check "lsan-retry: $output, $ending" "[[ $rc == $status && \$(wc -l <'$work/runs') == $runs ]]"
done

echo "$passed passed, $failed failed"
[[ $failed == 0 ]]
