// The section CSV tables (chainage, elevation and, with materials, material of every sample
// point) and the check layer of sample points.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "network/records.h"

namespace gm::network {

// How a material value becomes the whole number of a table: nearest (halves away from zero) in
// the tables of egc, cut toward zero in those of xs.
enum class MaterialWhole { nearest, truncated };

// Writes one section's table to `path` (the folders of the path are made when missing). Numbers
// are right-aligned in 8 characters (3 decimals for chainage and elevation); a number wider than
// that is written in full.
void writeSectionTable(const std::string& path, const CrossSectionRecord& section, bool materials,
                       MaterialWhole whole);

// The name of a section's table as its Source gives it, in UTF-8 (the Source's text converted
// from its code page where it is not UTF-8 already).
std::string sectionTableName(const CrossSectionRecord& section);

// Whether a table name taken from a section's Source stays inside the folder it is written
// below: relative (no leading "/" or "\", no drive) and without a ".." step. When it does not,
// warns that the table of section `section` is not written and returns false.
bool tableStaysInside(std::string_view name, int section);

// Remembers the table files written in a run and warns when a second section writes the file of
// an earlier one.
class TableFiles {
public:
    void note(const std::string& path, int section);

private:
    std::map<std::string, int> seen_;
};

// The egc tables: one per extracted section, at the folder of its layer followed by its Source.
void xs_write_csv(const CrossSectionTable& table, bool materials);

// The check layer (a MIF point layer): every sample point of every section, with the section's
// Source, the elevation and, with materials, the material. It declares the first section layer's
// character set.
void xs_write_check(const CrossSectionTable& table, bool materials, std::string_view layerFile);

}  // namespace gm::network
