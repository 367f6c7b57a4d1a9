# What the bench scripts share (sourced, not run: bench/run runs *.sh only).
# Every timed line is measured by bench/pairs as interleaved pairs of whole
# processes against its floor; VELDRIN_BENCH_PAIRS sets how many (default 201).
#   pair_line WHAT FLOOR_NAME AIM [SCALE] -- [PAIRS OPTIONS] -- A... --vs B...
# prints the BENCH line: A's median time, the floor's, the median of the pairs'
# ratios (times SCALE, default 1) with the quartiles of those ratios as the
# spread. Needs $build set to the build folder.
pair_line() {
  local what=$1 floor=$2 aim=$3 scale=1 out
  shift 3
  if [ "$1" != -- ]; then scale=$1; shift; fi
  shift
  out=$("$build/bench/pairs" -n "${VELDRIN_BENCH_PAIRS:-201}" "$@") || return 1
  awk -v what="$what" -v floor="$floor" -v aim="$aim" -v scale="$scale" -v out="$out" 'BEGIN {
    split(out, f, " ")
    printf "BENCH\t%s\t%.2f ms\t%s %.2f ms\t%.2f\t%s\t%.2f-%.2f of %d pairs\n", what, f[1] / 1e6, floor,
      f[2] / 1e6, f[3] * scale, aim, f[4] * scale, f[5] * scale, f[6] }'
}

# system_calls OUT [--no-output] COMMAND...: the number of system calls
# COMMAND and its children make (strace, every call counted once), into the
# variable OUT; with --files-only, without its writes to standard output and
# the allocator's calls for memory (what those cost depends on the stream's
# buffer and the heap, not on the files).
system_calls() {
  local -n into=$1
  shift
  local trace skip='^$'
  if [ "$1" = --files-only ]; then skip='^[0-9]* *\(write(1, \|brk(\|mmap(\|munmap(\)'; shift; fi
  trace=$(mktemp)
  strace -f -qq -o "$trace" "$@" >/dev/null 2>&1 || true
  into=$(grep -cv -e '^[0-9]* *+++ ' -e '^[0-9]* *--- ' -e "$skip" "$trace")
  rm -f "$trace"
}
