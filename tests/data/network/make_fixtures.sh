#!/bin/sh
# Makes the shapefile twins of the hand-written MIF/MID layers with GDAL's ogr2ogr (points and
# regions left out: a shapefile holds one geometry kind). Run once; the outputs are kept.
set -e
cd "$(dirname "$0")"
for layer in branches cutlines; do
    rm -f $layer.shp $layer.shx $layer.dbf $layer.prj $layer.cpg
    ogr2ogr -f "ESRI Shapefile" -nlt LINESTRING -where "Name NOT IN ('a point', 'a region')" \
        $layer.shp $layer.mif
done
rm -f *.cpg
