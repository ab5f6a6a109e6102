/*
 * Compares two names in one pass, byte by byte, except where both sides stand at a digit, in which
 * case the whole digit runs are compared by value. No run is converted to an integer, so a number
 * of any length compares without overflow.
 */
#include "planning/name_order.hpp"

namespace vantarel::planning {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::strong_ordering compare_lowered_naturally(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (true) {
        if (j >= b.size()) {
            if (i < a.size()) return std::strong_ordering::greater;
            break;
        }
        if (i >= a.size()) return std::strong_ordering::less;
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && is_digit(a[ie])) ++ie;
            while (je < b.size() && is_digit(b[je])) ++je;
            std::size_t ia = i, jb = j;
            while (ia < ie && a[ia] == '0') ++ia;
            while (jb < je && b[jb] == '0') ++jb;
            const std::size_t da = ie - ia, db = je - jb;
            // With leading zeros skipped, the longer run is the larger number: "a2" against "a10"
            // has 1 digit against 2, so "a2" sorts first.
            if (da != db) return da <=> db;
            for (std::size_t k = 0; k < da; ++k)
                if (a[ia + k] != b[jb + k])
                    return static_cast<unsigned char>(a[ia + k]) <=> static_cast<unsigned char>(b[jb + k]);
            // Equal numbers: the run with more leading zeros is greater.
            if (ie - i != je - j) return (ie - i) <=> (je - j);
            i = ie;
            j = je;
            continue;
        }
        // Plain char may be signed, so the cast keeps UTF-8 bytes above ASCII.
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca <=> cb;
        ++i;
        ++j;
    }
    return a.compare(b) <=> 0;
}

}  // namespace vantarel::planning
