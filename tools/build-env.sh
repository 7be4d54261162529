# Sourced by the project's scripts: compiler cache, sanitizer settings, the timing of
# CI's phases and the running of several programs at once, in one place.

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}

qz_sanitizer_env() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0}
}

# qz_phase NAME COMMAND...: runs COMMAND and, when QZ_PHASE_LOG names a file, adds the
# line "NAME START END CPU" to it: wall-clock start and end in seconds since the epoch, and
# the processor seconds that COMMAND and everything it started used, which a machine busy
# with other work changes far less than the wall-clock time. tools/ci-time prints the sums.
# Returns COMMAND's status.
qz_phase() {
  local phase=$1 start=${EPOCHREALTIME/,/.} cpu rc=0
  shift
  qz_children_ticks
  cpu=$qz_ticks
  "$@" || rc=$?
  if [[ -n ${QZ_PHASE_LOG:-} ]]; then
    qz_children_ticks
    cpu=$(((qz_ticks - cpu) * 100 / qz_clock_ticks))
    printf '%s %s %s %d.%02d\n' "$phase" "$start" "${EPOCHREALTIME/,/.}" $((cpu / 100)) \
      $((cpu % 100)) >>"$QZ_PHASE_LOG"
  fi
  return "$rc"
}

# Sets qz_ticks to the user and system clock ticks of this shell's children that have ended
# (with those of their own children), from the kernel's account of the shell. It runs in
# the shell itself: in a subshell it would read the subshell's.
qz_clock_ticks=$(getconf CLK_TCK)
qz_children_ticks() {
  local stat fields
  read -r stat <"/proc/$BASHPID/stat"
  # After the program's name, which may hold spaces: cutime and cstime are the 14th and 15th.
  read -r -a fields <<<"${stat##*) }"
  qz_ticks=$((fields[13] + fields[14]))
}

# qz_pool JOBS START FINISH ITEM...: runs the function START ITEM in the background for
# every ITEM, at most JOBS at once, and FINISH ITEM STATUS in this shell as each one ends,
# in the order they end. Returns 1 when a FINISH returned non-zero. Its variables carry its
# name: the callbacks see them, and would change them in place of their own.
qz_pool() {
  local qz_pool_jobs=$1 qz_pool_start=$2 qz_pool_finish=$3
  shift 3
  local -A qz_pool_running=()
  local qz_pool_item qz_pool_failed=0
  for qz_pool_item in "$@"; do
    ((${#qz_pool_running[@]} < qz_pool_jobs)) || qz_pool_reap
    "$qz_pool_start" "$qz_pool_item" &
    qz_pool_running[$!]=$qz_pool_item
  done
  while ((${#qz_pool_running[@]} > 0)); do
    qz_pool_reap
  done
  return "$qz_pool_failed"
}

# Waits for one program of qz_pool's to end and hands it to FINISH (on qz_pool's locals).
qz_pool_reap() {
  local qz_pool_pid qz_pool_rc=0
  wait -n -p qz_pool_pid "${!qz_pool_running[@]}" || qz_pool_rc=$?
  "$qz_pool_finish" "${qz_pool_running[$qz_pool_pid]}" "$qz_pool_rc" || qz_pool_failed=1
  unset "qz_pool_running[$qz_pool_pid]"
}
