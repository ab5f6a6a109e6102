#pragma once
// What the world package targets share: the refusals the package reader documents.

#include "error/error_kind.hpp"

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

}  // namespace vantarel::fuzz
