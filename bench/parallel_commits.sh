#!/usr/bin/env bash
# Runs putting their outputs in place in one folder at the same time: 16 loops side by side, each
# of 25 runs of "gridmorph -b -conv -out NAME in_K.asc" (a 20 x 20 grid and its .prj, every loop
# its own input: all its values K, xllcorner K, the .prj naming K). Two cases:
#   own names:  every loop writes its own output (out_K): no run should wait for another;
#   one name:   every loop writes "res": after each batch res.hdr, res.flt and res.prj must all be
#               those of one loop (the same K), with nothing hidden left in the folder.
# Each batch's wall-clock time is measured from the start of the first loop to the end of the
# last. With a second program (a build of an earlier commit) the two run in turn, batch by batch
# (A B A B ..., every other round B first), and the table gives each one's median and the median
# of the ratios of the pairs. Every run's console text is searched for "Waiting" lines.
#
#   bench/parallel_commits.sh [build folder] [other gridmorph] [rounds]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
other=${2:-}
rounds=${3:-5}
loops=16
runs=25
work=$(mktemp -d /tmp/gm_bench_commits.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

for ((k = 1; k <= loops; k++)); do
  {
    printf 'ncols 20\nnrows 20\nxllcorner %d\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n' "$k"
    for ((r = 0; r < 20; r++)); do
      printf "$k %.0s" {1..20}
      echo
    done
  } > "in_$k.asc"
  echo "PROJCS[\"loop $k\"]" > "in_$k.prj"
done

# batch EXE CASE: one batch; sets secs (its wall-clock seconds) and waits (the number of
# "Waiting" lines). Ends the script on a set of mixed loops or anything left beside it (one name).
batch() {
  local exe=$1 case=$2
  rm -rf out && mkdir out
  local start end
  start=$(date +%s.%N)
  for ((k = 1; k <= loops; k++)); do
    (
      name=res
      [[ $case == own ]] && name=out_$k
      for ((r = 0; r < runs; r++)); do
        "$exe" -b -conv -out "out/$name" "in_$k.asc" >> "out/.log_$k" 2>&1 || echo "run failed: $exe" >&2
      done
    ) &
  done
  wait
  end=$(date +%s.%N)
  waits=$(cat out/.log_* | grep -c Waiting || true)
  rm -f out/.log_*
  if [[ $case == one ]]; then
    local hdr flt prj
    hdr=$(awk '$1 == "xllcorner" { print int($2) }' out/res.hdr)
    flt=$(od -An -f -N4 out/res.flt | awk '{ print int($1) }')
    prj=$(sed -n 's/.*loop \([0-9]*\).*/\1/p' out/res.prj)
    if [[ $hdr != "$flt" || $hdr != "$prj" ]]; then
      echo "$exe: a mixed set: .hdr of loop $hdr, .flt of loop $flt, .prj of loop $prj" >&2
      exit 1
    fi
    if [[ $(ls -A out) != $'res.flt\nres.hdr\nres.prj' ]]; then
      echo "$exe: left in the folder: $(ls -A out | tr '\n' ' ')" >&2
      exit 1
    fi
  fi
  secs=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
}

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

for case in own one; do
  times_a="" times_b="" ratios="" waits_a=0 waits_b=0
  for ((r = 1; r <= rounds; r++)); do
    if [[ -n $other ]] && ! ((r % 2)); then
      batch "$other" "$case"
      b=$secs wb=$waits
    fi
    batch "$build/gridmorph" "$case"
    a=$secs wa=$waits
    if [[ -n $other ]] && ((r % 2)); then
      batch "$other" "$case"
      b=$secs wb=$waits
    fi
    times_a+="$a " waits_a=$((waits_a + wa))
    if [[ -n $other ]]; then
      times_b+="$b " waits_b=$((waits_b + wb))
      ratios+="$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }') "
    fi
  done
  label="own names"
  [[ $case == one ]] && label="one name"
  echo "$label, $loops loops x $runs runs, $rounds rounds"
  echo "  this build: median $(echo "$times_a" | median) s, $waits_a Waiting lines (all: $times_a)"
  if [[ -n $other ]]; then
    echo "  other:      median $(echo "$times_b" | median) s, $waits_b Waiting lines (all: $times_b)"
    echo "  ratio this/other: median $(echo "$ratios" | median) (all: $ratios)"
  fi
  if [[ $case == own ]] && ((waits_a > 0)); then
    echo "this build printed Waiting lines for runs writing their own names" >&2
    exit 1
  fi
done
