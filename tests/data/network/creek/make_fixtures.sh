#!/bin/sh
# Makes the shapefile twins of the creek layers with GDAL's ogr2ogr. Run once; outputs are kept.
set -e
cd "$(dirname "$0")"
for layer in 1d_br_creek 1d_cut_creek; do
    rm -f $layer.shp $layer.shx $layer.dbf $layer.prj $layer.cpg
    ogr2ogr -f "ESRI Shapefile" -nlt LINESTRING $layer.shp $layer.mif
done
rm -f *.cpg
