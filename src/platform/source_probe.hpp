#pragma once
// Probing a registered source on disk: is the item still there, readable, of its kind, and the same item?
// The answer is always a status, never a failure, so that a list of probes never stops early.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_identity.hpp"
#include "records/enums.hpp"

namespace vantarel::platform {

struct SourceProbeRequest {
    std::string source_id;
    bool is_folder = false;
    std::string platform;                      // must be "linux" to be probed here
    std::string native_locator;                // the raw path bytes
    std::optional<std::string> identity_kind;  // the stored identity, if any
    std::optional<std::vector<std::uint8_t>> identity_value;
};

// What the probe found, finer than the status: the same item, nothing there, another item (or one of
// the other kind), access refused, or a failure that says nothing about the item.
enum class SourceCheck { Same, Gone, Changed, PermissionDenied, Unavailable };

struct SourceProbeResult {
    std::string source_id;
    records::SourceStatus status = records::SourceStatus::Missing;
    SourceCheck check = SourceCheck::Changed;
    // The identity found on disk; absent when the item could not be read.
    std::optional<std::vector<std::uint8_t>> observed_identity;
    friend bool operator==(const SourceProbeResult&, const SourceProbeResult&) = default;
};

// Follows links; a file must be a regular file that opens for reading, a folder a directory whose listing
// starts. Not found → missing; access denied → permission denied; wrong kind, an undecodable locator or a
// different identity → missing; anything else → offline. Both identity columns empty count as a match.
SourceProbeResult probe_source_status(const SourceProbeRequest& request);

}  // namespace vantarel::platform
