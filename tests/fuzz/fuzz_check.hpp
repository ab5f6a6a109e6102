#pragma once
// What the fuzz targets share: a check that ends the run with a message libFuzzer keeps as a finding.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vantarel::fuzz {

[[noreturn]] inline void finding(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz finding: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) finding(what, detail);
}

inline bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace vantarel::fuzz
