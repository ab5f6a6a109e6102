/*
 * Picks the name for a copy by one of two schemes. A name of the form "NewFile(n)" or
 * "NewFolder(n)" continues after the highest number found in the folder, while another name is
 * stripped to its base and counted up from 1. Both end in first_free, which checks each candidate
 * against the name rules and the disk. Nothing is created here.
 */
#include "storage/managed/managed_tree_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "storage/boxes/entry_properties.hpp"
#include "storage/managed/managed_paths.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

constexpr unsigned kLastCounter = 9999;

// A decimal counter without a leading zero that fits 32 bits.
std::optional<std::uint32_t> counter_value(std::string_view digits) {
    // Refuses "", "0" and "07", so a number has one spelling only. A value such as 4294967296
    // consists of digits but overflows, which from_chars reports as an error.
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// "NewFile(7).md" → 7 for the prefix "NewFile" (nothing or "." may follow the ")").
std::optional<std::uint32_t> new_entry_counter(std::string_view name, std::string_view prefix, bool allow_rest) {
    if (!name.starts_with(prefix) || name.size() <= prefix.size() || name[prefix.size()] != '(') return std::nullopt;
    const std::size_t close = name.find(')', prefix.size());
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = name.substr(close + 1);
    if (!rest.empty() && !(allow_rest && rest.front() == '.')) return std::nullopt;
    // In "NewFile(7).md" the prefix is 7 long and the ")" stands at 9, so one character from
    // position 8 is taken: "7".
    const auto value = counter_value(name.substr(prefix.size() + 1, close - prefix.size() - 1));
    if (!value || *value > kLastCounter) return std::nullopt;
    return value;
}

Result<bool> exists_in(int folder_fd, const std::string& name) {
    // Links are not followed, so a link whose target is gone still counts as taking its name.
    struct stat st {};
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    return Unexpected(CoreError::io(IoError::last_os_error()));
}

Result<std::string> first_free(int folder_fd, unsigned first, auto&& candidate) {
    for (unsigned n = first; n <= kLastCounter; ++n) {
        std::string name = candidate(n);
        VANTAREL_TRY(validate_managed_name(name));
        if (!VANTAREL_TRY(exists_in(folder_fd, name))) return name;
    }
    return fail(ErrorKind::ManagedDestinationExists);
}

}  // namespace

Result<std::string> next_numbered_name(int folder_fd, std::string_view name, bool is_folder) {
    const std::string_view prefix = is_folder ? "NewFolder" : "NewFile";
    if (const auto counter = new_entry_counter(name, prefix, !is_folder)) {
        const std::string rest(name.substr(name.find(')') + 1));
        auto names = list_sorted_names(folder_fd);
        if (!names) return Unexpected(CoreError::io(IoError::from_errno(names.error())));
        // The numbering goes past the highest number and fills no gaps: with "NewFile(2).md" and
        // "NewFile(5).txt" present, a copy of the first becomes "NewFile(6).md", since the
        // extension plays no part in the count. If 9999 is in use, the search starts beyond its
        // limit and fails at once.
        std::uint32_t highest = *counter;
        for (const std::string& other : *names)
            if (const auto used = new_entry_counter(other, prefix, !is_folder)) highest = std::max(highest, *used);
        return first_free(folder_fd, highest + 1,
                          [&](unsigned n) { return std::string(prefix) + "(" + std::to_string(n) + ")" + rest; });
    }
    std::string_view base = name;
    std::string extension;
    if (!is_folder) {
        const std::size_t dot = name.rfind('.');
        // A dot in first place starts no extension, so a name like ".name" is all base.
        if (dot != std::string_view::npos && dot != 0) {
            base = name.substr(0, dot);
            extension = std::string(name.substr(dot));
        }
    }
    if (base.ends_with(')')) {
        const std::size_t open = base.rfind(" (");
        // "Report (3).pdf" has the base "Report (3)", which is cut to "Report", so "Report
        // (1).pdf" is tried first and not "Report (3) (1).pdf". A bracket without a plain counter,
        // as in "Plan (draft)", stays part of the base.
        if (open != std::string_view::npos && counter_value(base.substr(open + 2, base.size() - open - 3)))
            base = base.substr(0, open);
    }
    return first_free(folder_fd, 1,
                      [&](unsigned n) { return std::string(base) + " (" + std::to_string(n) + ")" + extension; });
}

}  // namespace vantarel::storage
