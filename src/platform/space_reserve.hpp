#pragma once
// Disk space held back for a change that may have to be taken back by writing again: a change stored in
// several transactions (a new world, then its activation) that fails part way on a full disk must still
// find room to remove what it stored. The reserve is a file of allocated blocks beside the database;
// letting it go frees those blocks for the taking back.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "error/io_error.hpp"
#include "error/result.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

// The reserve beside a database is named after it: the database's file name and this.
inline constexpr std::string_view kSpaceReserveSuffix = "-space-reserve";

// Where the reserve for the database at `database` lives.
std::filesystem::path space_reserve_beside(const std::filesystem::path& database);

class SpaceReserve {
public:
    // Allocates `bytes` in the file `path` (made when missing, kept at that size when it is there from a
    // run that ended before letting it go). Fails with StorageFull when the disk cannot hold it; nothing
    // is then left at `path` that was not there.
    static Expected<SpaceReserve, IoError> hold(std::filesystem::path path, std::uint64_t bytes);

    SpaceReserve(SpaceReserve&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    SpaceReserve& operator=(SpaceReserve&&) = delete;
    SpaceReserve(const SpaceReserve&) = delete;
    SpaceReserve& operator=(const SpaceReserve&) = delete;
    ~SpaceReserve() { release(); }

    // Removes the file, freeing its blocks; once only.
    void release();

private:
    explicit SpaceReserve(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace vantarel::platform
