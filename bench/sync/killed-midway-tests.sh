#!/bin/bash
# The sync-over-the-wire benchmark killed while its local cloud and rsync's daemon run leaves
# neither running, nor any folder behind. Each case kills it its own way once both run:
#   TERM, INT  a time-out's signal and Ctrl-C;
#   KILL       no clean-up of its own at all;
#   ALL        SIGKILL to it and to every process it forked that runs its code (the watchdog
#              of its folders, the watcher of its helpers) at once, as an out-of-memory kill
#              or the end of a whole job may: the kernel's signal alone ends the helpers, and
#              the next run removes the folders.
# usage: killed-midway-tests.sh BENCH_SYNC_WIRE
set -u -m
bench=$1
work=$(mktemp -d)
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do
    kill -KILL "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL [$case]: $*"
  failures=$((failures + 1))
}

# "PID COMM" of the live children of a process (a zombie has ended).
children() {
  local stat pid comm state parent
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm state parent _ 2>/dev/null <"$stat" || continue
    [[ $parent == "$1" && $state != Z ]] && echo "$pid ${comm//[()]/}"
  done
}

# True while PID runs the program named COMM (a pid taken again by another program is not it).
runs() {
  local comm state
  read -r _ comm state _ 2>/dev/null <"/proc/$1/stat" || return 1
  [[ ${comm//[()]/} == "$2" && $state != Z ]]
}

# Waits at most SECONDS for COMMAND to succeed.
within() {
  local seconds=$1
  shift
  local until=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < until)) || return 1
    sleep 0.2
  done
}

has_both_helpers() {
  local list
  list=$(children "$1")
  [[ $list == *" localcloud"* && $list == *" rsync"* ]]
}

none_left() {
  local entry
  for entry in "${helpers[@]}"; do
    runs ${entry} && return 1
  done
  return 0
}

empty() { [[ -z $(ls -A "$1") ]]; }

for case in TERM INT KILL ALL; do
  tmp=$work/$case
  mkdir -p "$tmp"
  # The filter's row outlasts the wait below many times over, however slow the machine.
  TMPDIR=$tmp QT_QPA_PLATFORM=offscreen env --default-signal=INT \
    "$bench" --benchmark_filter='libraryToANewDevice/200/' >"$work/$case.log" 2>&1 &
  pid=$!
  started+=("$pid")
  if ! within 120 has_both_helpers "$pid"; then
    fail "the local cloud and rsync's daemon did not start"
    cat "$work/$case.log"
    continue
  fi
  mapfile -t helpers < <(children "$pid")
  for entry in "${helpers[@]}"; do
    started+=("${entry% *}")
  done
  case $case in
    ALL)
      kill -KILL "$pid"
      for entry in "${helpers[@]}"; do
        [[ ${entry#* } == bench_sync_wire ]] && kill -KILL "${entry% *}"
      done
      ;;
    *) kill -"$case" "$pid" ;;
  esac
  wait "$pid" 2>/dev/null
  within 60 none_left || fail "still running: $(for e in "${helpers[@]}"; do runs $e && echo -n "$e; "; done)"
  if [[ $case == ALL ]]; then
    # A folder left by a run whose every process is gone goes at the next start.
    TMPDIR=$tmp "$bench" --benchmark_list_tests=true >/dev/null 2>&1
  fi
  within 60 empty "$tmp" || fail "left in $tmp: $(ls -A "$tmp")"
done

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "nothing left behind"
