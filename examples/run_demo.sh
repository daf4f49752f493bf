#!/usr/bin/env bash
# A short tour of gridmorph on the example data in examples/data (a creek valley in MGA zone 56,
# made by examples/make_data.py): each step copies the inputs it needs into a folder of its own
# under the output folder, runs the program there in batch mode and keeps the program's console
# text in console.txt beside the outputs. The committed examples are never written to.
#   run_demo.sh <gridmorph program> [output folder, default build/demo]
set -euo pipefail
exe=$(realpath "$1")
data=$(cd "$(dirname "$0")" && pwd)/data
shown=${2:-build/demo}
mkdir -p "$shown"
out=$(realpath "$shown")
steps=6
n=0

# step <folder> <what it shows> <outputs> <inputs (relative to examples/data)...> -- <arguments...>
step() {
    local dir=$1 what=$2 outputs=$3
    shift 3
    n=$((n + 1))
    rm -rf "${out:?}/$dir"
    mkdir -p "$out/$dir"
    while [ "$1" != "--" ]; do
        cp "$data/$1" "$out/$dir/"
        shift
    done
    shift
    echo "$n/$steps $what -> $shown/$dir: $outputs"
    if ! (cd "$out/$dir" && "$exe" "$@" </dev/null >console.txt 2>&1); then
        echo "gridmorph $* failed in $shown/$dir; the end of its console text:" >&2
        tail -n 20 "$out/$dir/console.txt" >&2
        exit 1
    fi
}

echo "gridmorph on the example data (console text of each run in its folder's console.txt)"

step 1_max "Peak 1% AEP level of the 30, 45 and 60 minute storms, with the storm that gave it" \
    "levels_100yr30min(maxmax).asc, its _src.asc and _src_legend.csv" \
    grids/levels_100yr30min.asc grids/levels_100yr45min.asc grids/levels_100yr60min.asc -- \
    -max -b 'levels_100yr*min.asc'

step 2_stats "Per-cell minimum, maximum, median, mean and fraction wet of ten temporal patterns" \
    "tp_stats_*.asc and tp_stats_Src_legend.csv" \
    grids/levels_100yr60min_tp{01,02,03,04,05,06,07,08,09,10}.asc -- \
    -b -statAll -asc -out tp_stats 'levels_100yr60min_tp*.asc'

step 3_remap "Peak levels on 20 m cells remapped onto the 5 m DEM, as levels and depths" \
    "levels_100yr_max_remap_h.asc and _remap_d.asc" \
    grids/levels_100yr_max.asc grids/dem_5m.asc grids/dem_5m.prj -- \
    -remap -b -wl levels_100yr_max.asc -dem dem_5m.asc

step 4_rain "Three pluviographs gridded by inverse distance to netCDF, 5 minute steps and total" \
    "storm.nc" \
    rain/storm.txt rain/gauges.mif rain/gauges.mid rain/bluegum_ck_al.csv rain/ridge_rd.csv \
    rain/mill_st.csv -- \
    -b -rf storm.txt

step 5_damages "Damages per building for the 10%, 2% and 1% AEP floods on 5 m levels, fine enough for houses of 12 x 9 m, with the average annual damage" \
    "buildings_Damages.csv and .mif" \
    damages/flood.dmg damages/buildings.mif damages/buildings.mid damages/residential.csv \
    damages/commercial.csv damages/levels_10yr_5m.asc damages/levels_50yr_5m.asc \
    damages/levels_100yr_5m.asc -- \
    -b -damages flood.dmg

step 6_network "1D network of the creek and five cross-sections sampled from the DEM" \
    "1d_nwk_creek.mif, 1d_xs_creek.mif and csv/*.csv" \
    network/creek.egc network/1d_br_creek.mif network/1d_br_creek.mid network/1d_cut_creek.mif \
    network/1d_cut_creek.mid network/dem_5m.asc -- \
    -b -egc creek.egc
