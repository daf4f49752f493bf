// A test whose table of cases costs too long for one test is shared out to parts, each a test of
// its own (as the sweeps are): part k of n takes every n-th case from the k-th on, so the parts
// cost alike wherever the costly cases lie. The table stays one; the test becomes
//     class Fixture : public ::testing::TestWithParam<gmtest::Part> {};
//     TEST_P(Fixture, Name) { ... for (const Case& c : gmtest::casesOf(cases, GetParam())) ... }
//     INSTANTIATE_TEST_SUITE_P(Suite, Fixture, gmtest::parts(n), gmtest::partName);
// Give a test as many parts as keep each well within a third of ctest's limit on a busy machine,
// in the sanitizer build too.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace gmtest {

struct Part {
    int index;  // from 0
    int count;
};

inline void PrintTo(const Part& p, std::ostream* os) { *os << "part " << p.index + 1 << " of " << p.count; }

// Every part of n, for INSTANTIATE_TEST_SUITE_P.
inline auto parts(int n) {
    std::vector<Part> all;
    for (int k = 0; k < n; ++k) all.push_back(Part{k, n});
    return ::testing::ValuesIn(all);
}

inline std::string partName(const ::testing::TestParamInfo<Part>& info) {
    return "Part" + std::to_string(info.param.index + 1) + "of" + std::to_string(info.param.count);
}

// The cases of a table (a vector or an array) that a part takes, in their order.
template <class Table>
auto casesOf(const Table& all, const Part& part) {
    std::vector<typename std::iterator_traits<decltype(std::begin(all))>::value_type> mine;
    std::size_t k = 0;
    for (const auto& c : all)
        if (k++ % std::size_t(part.count) == std::size_t(part.index)) mine.push_back(c);
    return mine;
}

}  // namespace gmtest
