// Cross-sections from layers: cut lines sampled from elevation (and material) grids into 1d_xs
// sections and their tables, and, with a branch layer, the 1d_nwk network.
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gis/offgrid.h"
#include "gis/projection.h"
#include "gridops/linesampling.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "network/branch_reader.h"
#include "network/nwk_writer.h"
#include "network/records.h"
#include "network/sampling.h"
#include "network/section_reader.h"
#include "network/sectionfiles.h"
#include "network/snapping.h"
#include "network/splitting.h"
#include "network/vertices.h"
#include "network/xs_writer.h"

namespace gm::driver {

namespace {

using network::CrossSectionTable;

// Reads one grid whole and gives its value to the sample points of every extracted section that
// fall on one of its cells (the cell nearest by rounding). Returns the grid's name and extent.
gis::SampledGrid sampleGrid(GridFrame& frame, const std::string& name, CrossSectionTable& sections,
                            bool materials) {
    // materials decides two things: whether the values go into pt_mat or pt_z, and whether the
    // elevation bookkeeping is done.
    sayAfterEmptyLine(materials ? "Loading materials grid data..." : "Loading elevation grid data...");
    const grids::GridHeader& header = frame.readGridHeader(name);
    grids::Grid values;
    frameAllocate(values, header.nrows, header.ncols,
                  materials ? "storing materials grid..." : "storing elevation grid...");
    frame.readFurtherValues(name, values);
    // These lines locate each sample point's cell in this grid.
    const geometry::GridLines lines = gridops::gridLinesOf(header);
    sayAfterEmptyLine("Finished reading grid.");
    sayAfterEmptyLine("Extracting sections from grid...");
    // Sections are numbered from 1 through section(i).
    for (int i = 1; i <= sections.count; ++i) {
        network::CrossSectionRecord& s = sections.section(i);
        // Sections that are not marked for extraction keep their point values untouched.
        if (!s.extract_tf) continue;
        std::vector<float>& target = materials ? s.pt_mat : s.pt_z;
        for (int k = 1; k <= s.npts; ++k) {
            // sampleCell reports whether the point took a value. Only elevation hits are noted per
            // point with noteElevationTaken.
            if (gridops::sampleCell(lines, header, values, s.pt_x[static_cast<std::size_t>(k - 1)],
                                    s.pt_y[static_cast<std::size_t>(k - 1)],
                                    target[static_cast<std::size_t>(k - 1)]) &&
                !materials)
                network::noteElevationTaken(s, k);
        }
        // Each extracted section that has points is noted against this elevation grid, even when
        // none of its points fell on a cell.
        if (!materials && s.npts > 0) network::noteElevationGrid(s);
    }
    say("   Done");
    sayAfterEmptyLine("Deallocating grid memory...");
    // The values are dropped here, before the next grid is read by the caller's loop.
    values = grids::Grid();
    say("   Done");
    // The name and header-derived extent are returned for xs_warn_sections_off_grid.
    return gis::sampledGrid(name, header);
}

}  // namespace

// The order of steps: read the sections, optionally build and write the network, write 1d_xs,
// insert vertices, sample each elevation grid, warn about points off the grids, sample the
// materials, then write one table per extracted section.
void runCrossSections(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    sayAfterEmptyLine("Processing -xs option... ");
    // An empty input list ends the run before any layer is read.
    if (inputs.empty()) {
        sayAfterEmptyLine(
            "ERROR - No elevation grid given: the -xs operation samples its sections from the grids "
            "named on the command line.");
        core::EXITS();
    }
    gis::gis_get_projection(o.crossSectionLayer);

    CrossSectionTable sections;
    network::xs_init_sections(sections);
    // layer_count is set after the init step because exactly one layer is read here.
    sections.layer_count = 1;
    network::xs_read_sections(o.crossSectionLayer, sections);

    if (o.branchGiven) {
        network::BranchTable branches;
        network::XConnectorTable connectors;
        network::NetworkLineTable lines;
        network::xs_init_branches(branches);
        branches.layer_count = 1;
        network::xs_read_branches(o.branchLayer, branches, connectors);
        // Sections are snapped to the branches before the 1d_xs layer is written, so the written
        // layer holds the snapped sections.
        network::xs_snap_sections(branches, sections);
        network::xs_allocate_network(lines, branches, connectors);
        network::xs_split_network(branches, lines, connectors);
        const std::string name = network::xsNetworkLayerName(o.branchLayer);
        network::xs_write_nwk(lines, name, branches.charsetOf(1));
    }

    // Every section is typed XZ. With materials given, its flags become the single letter M.
    for (network::CrossSectionRecord& s : sections.sections) {
        s.xs_type = "XZ";
        if (o.matGiven) s.flags.assign(1, 'M');
    }
    network::xs_write_xs(sections, network::xsSectionLayerName(o.crossSectionLayer));

    sayAfterEmptyLine("Loading header information from 1st elevation grid...");
    // The cell size of the first grid alone sets the vertex spacing for every section. The cell
    // sizes of the other grids are not consulted.
    const grids::GridHeader& first = frame.readHeaderOnly(inputs.front());
    network::xs_insert_vertices(sections, first.cellsize, o.defaultNGiven, o.defaultN);

    std::vector<gis::SampledGrid> elevationGrids;
    // The elevation grids are sampled in command-line order, and their extents are gathered for
    // the off-grid warning.
    for (const std::string& grid : inputs) elevationGrids.push_back(sampleGrid(frame, grid, sections, false));
    // The layers are written before any grid is read: the sections that took nothing are said
    // before their tables are.
    network::xs_warn_sections_off_grid(sections, elevationGrids);
    if (o.matGiven) {
        for (const std::string& grid : o.materialGrids) {
            const std::string ext = core::FILEEXT(grid);
            // A .mif or .shp material file ends the run.
            if (core::ASAME(ext, ".mif") || core::ASAME(ext, ".shp")) {
                sayAfterEmptyLine("ERROR - Vector materials not yet supported...");
                core::EXITS();
            }
            // Any other unknown extension only warns, and the file is still read as a grid.
            if (!core::ASAME(ext, ".flt") && !core::ASAME(ext, ".asc")) {
                sayAfterEmptyLine("WARNING - Unable to determine extension of file: " + grid);
                sayAfterEmptyLine("   Assuming .asc grid.");
            }
            // The result is discarded, so material grids play no part in the off-grid warning.
            sampleGrid(frame, grid, sections, true);
        }
    }

    // The tables sit beside the 1d_xs layer, where its Source attributes point.
    const std::string folder(core::withoutTrailingBlanks(core::FILEFOLDERPATH(o.crossSectionLayer)));
    network::TableFiles files;
    // Tables are written only for extracted sections, and a name that fails tableStaysInside is
    // skipped.
    for (int i = 1; i <= sections.count; ++i) {
        const network::CrossSectionRecord& s = sections.section(i);
        if (!s.extract_tf) continue;
        const std::string name = network::sectionTableName(s);
        if (!network::tableStaysInside(name, i)) continue;
        say("Writing cross-section data to: " + name);
        // Each path is noted with its section number before the file is written.
        files.note(folder + name, i);
        network::writeSectionTable(folder + name, s, o.matGiven, network::MaterialWhole::truncated);
    }
}

}  // namespace gm::driver
