// Pieces shared by the shapefile and DBF code: the per-slot, per-set tables and exact reads.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "gis/layers.h"
#include "platform/files.h"

namespace gm::gis {

// One record of type T per layer slot (1..100) and shapefile set (1..3).
template <class T>
class SlotSets {
public:
    T& at(int gisID, int set, std::string_view routine) {
        checkGisID(gisID, routine);
        if (set < 1 || set > kShapeSets) gisShouldNotBeHere(std::string(routine) + ": set outside 1 to 3");
        return sets_[static_cast<std::size_t>(gisID - 1)][static_cast<std::size_t>(set - 1)];
    }
    // The slot's records back to their initial values.
    void resetSlot(int gisID, std::string_view routine) {
        checkGisID(gisID, routine);
        for (T& record : sets_[static_cast<std::size_t>(gisID - 1)]) record = T{};
    }
    void resetAll() {
        for (auto& slot : sets_)
            for (T& record : slot) record = T{};
    }

private:
    std::array<std::array<T, kShapeSets>, kMaxGisLayers> sets_;
};

// Reads n bytes at the unit's position; a short read ends the run with endMessage when the file
// ended, with errorMessage otherwise.
inline void readExactly(platform::FileUnit& file, void* data, std::size_t n, std::string_view endMessage,
                        std::string_view errorMessage) {
    if (file.readBlock(data, n) == n) return;
    gisFatal(file.atEnd() ? endMessage : errorMessage);
}

}  // namespace gm::gis
