#pragma once
// What the world package targets share: the refusals the package reader documents, and a read that
// must give the same package twice.

#include <filesystem>
#include <optional>

#include "error/error_kind.hpp"
#include "fuzz_check.hpp"
#include "package/package_reader.hpp"

namespace vantarel::fuzz {

inline bool package_refusal(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::InvalidWorldPackage:
    case ErrorKind::InvalidWorldPackageDetail:
    case ErrorKind::UnsafeWorldPackage:
    case ErrorKind::UnsafeWorldPackageDetail:
    case ErrorKind::WorldPackageTooLarge:
    case ErrorKind::WorldPackageTooLargeDetail: return true;
    default: return false;
    }
}

// The package at `path`, read twice to the same result; none when the reader refuses it with a
// documented kind.
inline std::optional<package::LoadedWorldPackage> read_package_twice(const std::filesystem::path& path) {
    auto loaded = package::load_and_validate_world_package(path);
    if (!loaded) {
        check(package_refusal(loaded.error().kind()), "an undocumented refusal", loaded.error().name());
        return std::nullopt;
    }
    auto again = package::load_and_validate_world_package(path);
    check(again.has_value() && again->manifest == loaded->manifest &&
              again->poster_asset_bytes == loaded->poster_asset_bytes &&
              again->content_file_count == loaded->content_file_count &&
              again->directory_count == loaded->directory_count &&
              again->content_byte_count == loaded->content_byte_count && again->standalone == loaded->standalone,
          "the same package read differently");
    return std::move(*loaded);
}

}  // namespace vantarel::fuzz
