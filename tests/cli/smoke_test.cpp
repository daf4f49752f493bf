#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

TEST(Cli, StartsAndEnds) {
    gmtest::TempDir dir;
    auto r = gmtest::runGridmorph({}, dir.str());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Build 2020-10-AA"), std::string::npos);
}

namespace {

// Whether a console line begins "ERROR" (after any blanks).
bool hasErrorLine(const std::string& out) {
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::size_t text = out.find_first_not_of(' ', start);
        if (text < end && out.compare(text, 5, "ERROR") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

// Option combinations as scripts write them, each run on a copy of examples/data: an option that
// only another operation reads, an option value out of its range, an operation that names its
// outputs itself given "-out". A run that prints a line beginning "ERROR" ends with status 1; one
// that warns and goes on ends with 0 and prints none; each gives its own line.
TEST(Cli, OptionCombinationsEndAsTheirLinesSay) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;    // printed as a whole line
        std::string output;  // written by the run ("" for none)
        std::string absent;  // not written ("" for none)
    };
    const std::string tenMinutes = "levels_030min.asc";
    const std::string twentyMinutes = "levels_040min.asc";
    auto onlyUsedWith = [](const std::string& option, const std::string& operation) {
        return "\nWARNING - \"-" + option + "\" option only used with \"" + operation + "\". Flag ignored.\n";
    };
    // The pause after a WARNING, before the next line.
    const std::string paused = "Press Enter to Continue\n";
    auto outNotUsed = [](const std::string& operation) {
        return "\nWARNING - \"-out\" option not used with \"" + operation +
               "\", which names its outputs itself. Name ignored.\n";
    };
    const std::vector<Case> cases = {
        {{"-b", "-max", "-mat", "materials.asc", "levels_*min.asc"},
         0,
         onlyUsedWith("mat", "xs"),
         "levels_030min(maxmax).asc",
         ""},
        // "-wl" after the names leaves them the inputs, as typed.
        {{"-b", "-max", tenMinutes, twentyMinutes, "-wl", "results_h.asc"},
         0,
         "\nInput File  1: levels_030min.asc\n   File  1: levels_030min.asc\n\n"
         "Input File  2: levels_040min.asc\n   File  2: levels_040min.asc\n",
         "levels_030min(maxmax).asc",
         "results_h(maxmax).asc"},
        {{"-b", "-max", "-wl", "results_h.asc", tenMinutes, twentyMinutes},
         0,
         onlyUsedWith("wl", "remap"),
         "levels_030min(maxmax).asc",
         "results_h(maxmax).asc"},
        {{"-b", "-fe", "-dem", "grids/dem_5m.asc", "depth.asc"},
         0,
         onlyUsedWith("dem", "remap"),
         "depth_extent.asc",
         ""},
        {{"-b", "-count", "-ext", "results_h.asc", "depth.asc"},
         0,
         onlyUsedWith("ext", "remap"),
         "depth_count.txt",
         ""},
        {{"-b", "-conv", "-grc", "results_h.asc"}, 0, onlyUsedWith("grc", "classify"), "results_h.flt", ""},
        {{"-b", "-fe", "-RGB", "depth.asc"},
         0,
         "\nWARNING - RGB option only valid for classify operation. Flag ignored.\n",
         "depth_extent.asc",
         ""},
        {{"-b", "-remap", "-wl", "results_h.asc", "-dem", "grids/dem_5m.asc", "-out", "mine.flt"},
         0,
         outNotUsed("remap"),
         "results_h_remap_h.flt",  // the extension still chooses the format
         "mine.flt"},
        {{"-b", "-na", "storage_areas.shp", "grids/dem_5m.asc", "-out", "mine"},
         0,
         outNotUsed("na"),
         "",
         "mine"},
        {{"-b", "-brkline", "2d_zsh_M01_L.shp", "dem.flt", "-out", "mine"},
         0,
         outNotUsed("brkline"),
         "",
         "mine"},
        {{"-b", "-rf", "storm.txt", "-out", "mine"}, 0, outNotUsed("rf"), "storm_index.csv", "mine"},
        {{"-b", "-nc", "-nc_comp10", "levels_*min.asc"},
         1,
         "\nERROR - The NetCDF compression level runs from 0 to 9: \"-nc_comp10\"\n",
         "",
         "levels_030min.nc"},
        {{"-b", "-nc", "-nc_comp-1", "levels_*min.asc"},
         1,
         "\nERROR - The NetCDF compression level runs from 0 to 9: \"-nc_comp-1\"\n",
         "",
         "levels_030min.nc"},
        {{"-b", "-nc", "-nc_compX", "levels_*min.asc"},
         1,
         "\nERROR - Unable to read the number given with the flag: \"-nc_compX\"\n",
         "",
         ""},
        // The remap's options beside another operation: each said once, after its CHECK line.
        {{"-b", "-max", "-bd20", "-idw_npt8", "-bd30", tenMinutes, twentyMinutes},
         0,
         onlyUsedWith("idw_npt", "remap") + paused + onlyUsedWith("bd", "remap"),
         "levels_030min(maxmax).asc",
         ""},
        // Every option that the operation asked does not read is said, and the run goes on.
        {{"-b", "-lpmd10", "-max", tenMinutes, twentyMinutes},
         0,
         onlyUsedWith("lpmd", "lp"),
         "levels_030min(maxmax).asc",
         ""},
        {{"-b", "-rf", "storm.txt", "-nc_comp9"}, 0, onlyUsedWith("nc_comp", "nc"), "storm_index.csv", ""},
        {{"-b", "-cp", "flood_marks.mif", "-check", "results_h.asc"},
         0,
         "\nWARNING - \"-check\" option only used with \"lp\" or \"brkline\". Flag ignored.\n",
         "flood_marks.csv",
         ""},
        {{"-b", "-egc", "model.egc", "-branch", "1d_br_reach.shp"}, 0, onlyUsedWith("branch", "xs"), "", ""},
        {{"-b", "-fe", "-tin", "-fb0.2", "depth.asc"},
         0,
         onlyUsedWith("tin", "remap") + paused + onlyUsedWith("fb", "remap"),
         "depth_extent.asc",
         ""},
        {{"-b", "-fe", "-rm_max", "depth.asc"}, 0, onlyUsedWith("rm_max", "resize"), "depth_extent.asc", ""},
        {{"-b", "-count", "-cpsd40", "-cpmm40", "-config", "cp_thresholds.csv", "depth.asc"},
         0,
         "\nWARNING - \"-cpsd\" option only used with \"cp\" or \"lp\". Flag ignored.\n" + paused +
             onlyUsedWith("cpmm", "cp") + paused + onlyUsedWith("config", "cp"),
         "depth_count.txt",
         ""},
        {{"-b", "-xs", "1d_cut_reach.shp", "-branch", "1d_br_reach.shp", "-default_n2", "grids/dem_5m.asc"},
         0,
         "\nWARNING - \"-default_n\" option only used with \"xs\" and \"-mat\". Flag ignored.\n",
         "1d_xs_reach_L.shp",
         ""},
        {{"-b", "-count", "-nc_shuffle0", "-nc_part1", "depth.asc"},
         0,
         onlyUsedWith("nc_shuffle", "nc") + paused + onlyUsedWith("nc_part", "nc"),
         "depth_count.txt",
         ""},
        {{"-b", "-histogram", "bins.csv", "-asc", "-flt", "-decimal2", "depth.asc"},
         0,
         "\nWARNING - \"-asc\" option only used with \"max\", \"min\", \"conv\", \"dif\", \"cd\", "
         "\"trans_m\", \"fe\", \"fuzzy\", \"resize\", \"classify\", \"multiply\", \"xyz\", \"trim\", "
         "\"remap\" or \"stat\". Flag ignored.\n",
         "depth_histogram.csv",
         ""},
        {{"-b", "-nc", "-decimal2", "levels_*min.asc"},
         0,
         "\nWARNING - \"-decimal\" option only used with \"max\", \"min\", \"conv\", \"dif\", \"cd\", "
         "\"trans_m\", \"fe\", \"fuzzy\", \"resize\", \"classify\", \"multiply\", \"xyz\", \"trim\", "
         "\"rf\", \"remap\" or \"stat\". Flag ignored.\n",
         "levels_030min.nc",
         ""},
        {{"-b", "-max", "-change", tenMinutes, twentyMinutes},
         0,
         onlyUsedWith("change", "dif"),
         "levels_030min(maxmax).asc",
         ""},
        // A second operation beside "-dif", with either of its options, is refused.
        {{"-b", "-dif", "-nowetdry", "-max", "after_h.asc", "before_h.asc", "d.asc"},
         1,
         "\nERROR - More than one operational flag specified.\n",
         "",
         "after_h(maxmax).asc"},
        {{"-b", "-dif", "-change", "-conv", "after_h.asc", "before_h.asc"},
         1,
         "\nERROR - More than one operational flag specified.\n",
         "",
         "after_h.flt"},
        {{"-b", "-dif", "-change", "-remap", "after_h.asc", "before_h.asc", "-wl", "results_h.asc", "-dem",
          "grids/dem_5m.asc"},
         1,
         "\nERROR - More than one operational flag specified.\n",
         "",
         ".asc"},
        {{"-b", "-dif", "-nowetdry", "-cd0.1", "after_h.asc", "before_h.asc"},
         1,
         "\nERROR - More than one operational flag specified.\n",
         "",
         "after_h - before_h.asc"},
        // An operation that takes one file refuses more, those of a wildcard too.
        {{"-b", "-count", "depth.asc", "velocity.asc"},
         1,
         "\nERROR - Only a single grid file accepted for \"-count\" option.\n",
         "",
         "depth_count.txt"},
        {{"-b", "-fe", "depth.*"},
         1,
         "\nERROR - Only a single grid file accepted for \"-fe\" option.\n",
         "",
         "depth_extent.asc"},
        {{"-b", "-trans_c1", "-trans_m2", "feet.asc", "depth.asc"},
         1,
         "\nERROR - Only a single grid file accepted for \"-trans_c\" option.\n",
         "",
         "feet_trans.asc"},
        {{"-b", "-xyz", "survey.xyz", "depth.asc"},
         1,
         "\nERROR - Only a single points file accepted for \"-xyz\" option.\n",
         "",
         "survey_xyz_to_grid.asc"},
        {{"-b", "-cp", "flood_marks.mif", "results_h.asc", "depth.asc"},
         1,
         "\nERROR - Only a single grid file accepted for \"-cp\" option.\n",
         "",
         "flood_marks.csv"},
        {{"-b", "-lp", "rivers.shp", "grids/dem_5m.asc", "depth.asc"},
         1,
         "\nERROR - Only a single grid file accepted for \"-lp\" option.\n",
         "",
         "rivers_North_Drain.csv"},
        // A third name's extension chooses the format as that of "-out" does; the two together are
        // refused.
        {{"-b", "-cd0.3", "depth.asc", "level.asc", "out.flt"},
         0,
         "\nOutput file extension is .flt, setting output format to -flt.\n",
         "out.flt",
         "out.asc"},
        {{"-b", "-multiply", "depth.asc", "velocity.asc", "product.flt"},
         0,
         "\nOutput file extension is .flt, setting output format to -flt.\n",
         "product.flt",
         "product.asc"},
        {{"-b", "-cd0.3", "depth.asc", "level.asc", "c.asc", "-out", "d.asc"},
         1,
         "\nERROR - Unable to use third grid for output as \"-out\" has been specified.\n",
         "",
         "c.asc"},
        {{"-b", "-dif", "after_h.asc", "before_h.asc", "c.asc", "-out", "d.asc"},
         1,
         "\nERROR - Unable to use third grid for output as \"-out\" has been specified.\n",
         "",
         "c.asc"},
        // A name before "-wl" of "-remap" is replaced by its grid, and an empty argument: the end
        // names no file of no name.
        {{"-b", "-remap", "depth.asc", "-wl", "results_h.asc", "-dem", "grids/dem_5m.asc"},
         1,
         "\nERROR - The name depth.asc typed before \"-wl\" is no input: the grid of \"-wl\" takes its "
         "place.\n",
         "",
         "results_h_remap_h.asc"},
        // "-wl" given twice: the last wins, as a repeated option does; the earlier grid is no input
        // and no name "typed before", but a name typed before the first still is.
        {{"-b", "-remap", "-wl", tenMinutes, "-wl", "results_h.asc", "-dem", "grids/dem_5m.asc"},
         0,
         "\nInput File  1: results_h.asc\n   File  1: results_h.asc\n\n\nProcessing -remap option.\n"
         "   Water Level Grid: results_h.asc\n   High Res DEM:     grids/dem_5m.asc\n"
         "   Number of grids to remap without interporation:  0\n",
         "results_h_remap_h.asc",
         "levels_030min_remap_h.asc"},
        {{"-b", "-remap", "depth.asc", "-wl", tenMinutes, "-wl", "results_h.asc", "-dem", "grids/dem_5m.asc"},
         1,
         "\nERROR - The name depth.asc typed before \"-wl\" is no input: the grid of \"-wl\" takes its "
         "place.\n",
         "",
         "results_h_remap_h.asc"},
        {{"-b", "-max", tenMinutes, ""}, 1, "\nInput File  2: \n\nERROR - Input name 2 is empty.\n", "", ""},
        {{"-b", "-count", "depth.asc", "-wl"},
         1,
         "\nERROR - No water level grid name given after the -wl switch.\n",
         "",
         "depth_count.txt"},
        {{"-b", "-max", "-cd0.3", "depth.asc", "level.asc"},
         1,
         "\nERROR - More than one operational flag specified.\n",
         "",
         ""},
        // "-nowetdry" of "-dif": the difference where both grids hold a value, no wet/dry grid;
        // beside "-change", which asks for the opposite rule, refused.
        {{"-b", "-dif", "-nowetdry", "after_h.asc", "before_h.asc", "d.asc"},
         0,
         "\nWriting difference values to: d\n",
         "d.asc",
         "d_wd.asc"},
        {{"-b", "-dif", "-change", "-nowetdry", "after_h.asc", "before_h.asc", "d.asc"},
         1,
         "\nERROR - \"-change\" and \"-nowetdry\" cannot be given together.\n",
         "",
         "d.asc"},
        // The help flags of other programs: the first line as for any unknown flag, then where the
        // help screen is.
        {{"--help"},
         1,
         "\nERROR - Incorrect flag specified: \"--help\"\n   gridmorph without arguments shows the help "
         "screen.\n",
         "",
         ""},
        {{"-help"},
         1,
         "\nERROR - Incorrect flag specified: \"-help\"\n   gridmorph without arguments",
         "",
         ""},
        {{"-h"}, 1, "\nERROR - Incorrect flag specified: \"-h\"\n   gridmorph without arguments", "", ""},
        {{"-b", "-count", "-src", "depth.asc"},
         1,
         "\nERROR - The src switch is only used in combination with the min and max commands. "
         "Please check your batch syntax.\n",
         "",
         ""},
        // A name glued to its flag: not read as the flag with the next name as its value.
        {{"-b", "-trans_m2", "-outfeet_m.asc", "feet.asc", "depth.asc"},
         1,
         "\nERROR - \"-outfeet_m.asc\" holds a name glued to the -out switch: its value goes after a "
         "blank, as \"-out feet_m.asc\".\n",
         "",
         "feet_trans.asc"},
        {{"-b", "-remap", "-wlresults_h.asc", "-dem", "grids/dem_5m.asc"},
         1,
         "\nERROR - \"-wlresults_h.asc\" holds a name glued to the -wl switch",
         "",
         "results_h_remap_h.asc"},
        // "-bf0.2" meant "-fb0.2": read as "-b", and said.
        {{"-bf0.2", "-fe", "depth.asc"},
         0,
         "\nWARNING - \"-bf0.2\" is read as \"-b\" (batch mode): \"f0.2\" after it is not read.\n",
         "depth_extent.asc",
         ""},
        // Decimal commas end the run; a comma with no digit after it ends the number as before.
        {{"-b", "-trans_m0,3048", "feet.asc"},
         1,
         "\nERROR - The number of \"-trans_m0,3048\" holds a decimal comma: write 0.3048.\n",
         "",
         "feet_trans.asc"},
        {{"-b", "-cd0,1", "depth.asc"},
         1,
         "\nERROR - The number of \"-cd0,1\" holds a decimal comma: write 0.1.\n",
         "",
         "depth_cd0..asc"},
        {{"-b", "-cd0.1,", "depth.asc"}, 0, "\nWriting output to: depth_cd0.1\n", "depth_cd0.1.asc", ""},
        // Output names that name no file, and values too wide for 20 characters.
        {{"-b", "-fe", "depth.asc", "-out", ""},
         1,
         "\nERROR - The name given after the -out switch is empty.\n",
         "",
         ".asc"},
        {{"-b", "-fe", "depth.asc", "-out", "grids/"},
         1,
         "\nERROR - No file name in the output name \"grids/\": give the name of the file to write.\n",
         "",
         "grids/.asc"},
        {{"-b", "-dif", "after_h.asc", "before_h.asc", ""},
         1,
         "\nERROR - No file name in the output name \"\"",
         "",
         "_wd.asc"},
        {{"-b", "-cd1e30", "depth.asc"},
         0,
         "\nWriting output to: depth_cd1000000015047466219876688855040.\n",
         "depth_cd1000000015047466219876688855040..asc",
         ""},
        {{"-b", "-classify", "", "depth.asc"},
         1,
         "\nERROR - The name given after the -classify switch is empty.\n",
         "",
         "depth_classified.asc"},
        {{"-b", "-cp", "flood_marks.mif", "-cpmm0", "results_h.asc"},
         1,
         "\nERROR - The min/max search distance (-cpmm) must be greater than 0.  Read: 0.\n",
         "",
         "flood_marks_Res.mif"},
        {{"-b", "-cp", "flood_marks.mif", "-cpmm-40", "results_h.asc"},
         1,
         "\nERROR - The min/max search distance (-cpmm) must be greater than 0.  Read: -40.\n",
         "",
         "flood_marks_Res.mif"},
        {{"-b", "-nc", "-nc_shuffle2", "levels_*min.asc"},
         1,
         "\nERROR - The NetCDF shuffle filter is 0 (off) or 1 (on): \"-nc_shuffle2\"\n",
         "",
         "levels_030min.nc"},
        // A search distance of 0 or less holds no cell: refused as the min/max one is, by both
        // operations that read it.
        {{"-b", "-cp", "flood_marks.mif", "results_h.asc", "-cpsd-5"},
         1,
         "\nUsing search distance of -5.\n   Use -cpsd<distance> input argument to modify.\n\n"
         "ERROR - The search distance (-cpsd) must be greater than 0.  Read: -5.\n",
         "",
         "flood_marks.csv"},
        {{"-b", "-lp", "rivers.shp", "grids/dem_5m.asc", "-cpsd0"},
         1,
         "\nERROR - The search distance (-cpsd) must be greater than 0.  Read: 0.\n",
         "",
         "rivers_North_Drain.csv"},
        {{"-b", "-nc", "-nc_part2", "levels_*min.asc"},
         1,
         "\nERROR - The NetCDF row-by-row writing is 0 (off) or 1 (on): \"-nc_part2\"\n",
         "",
         "levels_030min.nc"},
        // A decimal comma: advice only to write a number the flag takes.
        {{"-b", "-resize4,0", "depth.asc"},
         1,
         "\nERROR - The number of \"-resize4,0\" holds a comma: the flag takes a whole number.\n",
         "",
         "depth_resize4.asc"},
        {{"-b", "-cd0.1,5", "depth.asc"},
         1,
         "\nERROR - The number of \"-cd0.1,5\" holds a comma: the flag takes a number written with one "
         "decimal point.\n",
         "",
         "depth_cd0.1.asc"},
        // An operation that writes no grid takes no format from the extension of "-out": the count
        // file is named as typed, the others' names leave the ".asc" or ".flt" out as they always did.
        {{"-b", "-count", "depth.asc", "-out", "c.asc"},
         0,
         "\nChecking specified output name: c.asc includes file extension...\n\nChecking for wildcards",
         "c.asc",
         "c"},
        {{"-b", "-histogram", "bins.csv", "depth.asc", "-out", "h.asc"},
         0,
         "\nChecking specified output name: h.asc includes file extension...\n\nChecking for wildcards",
         "h_histogram.csv",
         ""},
        {{"-b", "-nc", "-out", "x.asc", "levels_030min.asc", "levels_040min.asc"},
         0,
         "\nChecking specified output name: x.asc includes file extension...\n\nChecking for wildcards",
         "x.nc",
         "x.asc.nc"},
        {{"-b", "-cp", "flood_marks.mif", "-cpsd40", "results_h.asc", "-out", "fm.flt"},
         0,
         "\nChecking specified output name: fm.flt includes file extension...\n\nChecking for wildcards",
         "fm.mif",
         "fm.flt"},
        {{"-b", "-lp", "rivers.shp", "grids/dem_5m.asc", "-lpmd10", "-cpsd20", "-out", "lp.asc"},
         0,
         "\nChecking specified output name: lp.asc includes file extension...\n\nChecking for wildcards",
         "lp_North_Drain.csv",
         ""},
        {{"-b", "-damages", "flood.dmg", "-out", "dm.flt"},
         0,
         "\nChecking specified output name: dm.flt includes file extension...\n\nChecking for wildcards",
         "dm.csv",
         "dm.flt.csv"},
        {{"-b", "-rf", "storm.txt", "-out", "mine.asc"},
         0,
         "\nChecking specified output name: mine.asc includes file extension...\n" + outNotUsed("rf"),
         "storm_index.csv",
         ""},
        // Blanks around a file name: another file than the one typed would be read or written.
        {{"-b", "-count", "depth.asc "},
         1,
         "\nERROR - The file name \"depth.asc \" ends with a blank: names on the command line cannot "
         "begin or end with one.\n",
         "",
         "depth_count.txt"},
        {{"-b", "-fe", "depth.asc", "-out", "sortie "},
         1,
         "\nERROR - The file name \"sortie \" ends with a blank",
         "",
         "sortie.asc"},
        // Names as a script hands them from a list saved on Windows: with a carriage return, a
        // byte-order mark, or in quotes of their own ("Copy as path").
        {{"-b", "-max", "levels_*min.asc", "-out", "res.asc\r"},
         1,
         "\nERROR - The file name \"res.asc?\" ends with a carriage return: names on the command line "
         "cannot begin or end with one.\n",
         "",
         "res.asc\r.asc"},
        {{"-b", "-count", "depth.asc\r"},
         1,
         "\nERROR - The file name \"depth.asc?\" ends with a carriage return: names on the command line "
         "cannot begin or end with one.\n",
         "",
         "depth_count.txt"},
        {{"-b", "-fe", "depth.asc", "-out", "\xEF\xBB\xBFx.asc"},
         1,
         "\nERROR - The file name \"<U+FEFF>x.asc\" begins with a byte-order mark: names on the command "
         "line cannot begin or end with one.\n",
         "",
         "\xEF\xBB\xBFx.asc"},
        {{"-b", "-fe", "depth.asc", "-out", "x\tq.asc"},
         1,
         "\nERROR - The file name \"x?q.asc\" holds a tab at character 2: names on the command line cannot "
         "hold control characters.\n",
         "",
         "x\tq.asc"},
        {{"-b", "-dif", "after_h.asc", "before_h.asc", "\"d.asc\""},
         1,
         "\nERROR - The file name \"\"d.asc\"\" begins and ends with a double quote: the quotes are part of "
         "the name; give the name without them.\n",
         "",
         "\"d.asc\".asc"},
        {{"-b", "-fe", "depth.asc", "-out=x.asc"},
         1,
         "\nERROR - \"-out=x.asc\" holds a name glued to the -out switch: its value goes after a blank, as "
         "\"-out x.asc\".\n",
         "",
         "depth_extent.asc"},
        // A switch with letters after it: read as the switch, and said.
        {{"-b", "-fe", "-ascii", "depth.asc"},
         0,
         "\nWARNING - \"-ascii\" is read as \"-asc\" (ASCII grid output): \"ii\" after it is not read.\n",
         "depth_extent.asc",
         ""},
        {{"-b", "-counts", "depth.asc"},
         0,
         "\nWARNING - \"-counts\" is read as \"-count\" (count of wet cells): \"s\" after it is not read.\n",
         "depth_count.txt",
         ""},
    };
    const std::filesystem::path data = gmtest::dataPath("../../examples/data");
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        gmtest::TempDir dir;
        std::filesystem::copy(data, dir.path(), std::filesystem::copy_options::recursive);
        const gmtest::RunResult r = gmtest::runGridmorph(c.args, dir.str());
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(hasErrorLine(r.out), r.status == 1) << r.out;
        EXPECT_TRUE(gmtest::contains(r.out, c.line)) << r.out;
        if (!c.output.empty()) {
            EXPECT_TRUE(gmtest::fileExists(dir.file(c.output))) << c.output;
        }
        if (!c.absent.empty()) {
            EXPECT_FALSE(gmtest::fileExists(dir.file(c.absent))) << c.absent;
        }
    }
}
