#!/bin/sh
# Makes the MIF/MID fixture written by another tool (GDAL's ogr2ogr) from its CSV source:
# mixed object kinds with their style lines, a CoordSys line with Bounds.
set -e
cd "$(dirname "$0")"
rm -f ogr_mixed.mif ogr_mixed.mid
ogr2ogr -f "MapInfo File" -a_srs EPSG:28355 -lco BOUNDS=0,0,1000000,10000000 \
    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES \
    -nln ogr_mixed ogr_mixed.mif ogr_mixed_source.csv
