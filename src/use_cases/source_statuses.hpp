#pragma once
// Refreshing the availability of everything a room shows: each distinct source behind the given boxes
// and mounted wall sources is probed once (in parallel, off the calling task), a renamed item is followed
// by its identity, and every outcome is written in one transaction.

#include <cstddef>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "platform/source_relocation.hpp"
#include "records/commands/box_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

inline constexpr std::size_t kMaxStatusReferences = 4096;
inline constexpr std::size_t kMaxProbeBatches = 8;

// How many batches n probes are cut into, and how many probes each batch holds (the last may hold fewer).
struct ProbeBatching {
    std::size_t count = 0;
    std::size_t size = 0;
};
ProbeBatching probe_batching(std::size_t jobs);

// One entry per requested reference that names a box or a mounted source (repeats answered once, in the
// order of first mention). More than 4096 ids: InvalidPosition before anything is read. A status or an
// identity recorded for an item found where it was leaves the source's revision as it is; a source that
// moved to its new path gets the new locator and a raised revision. A renamed item whose new path is
// already another source is answered "missing". A managed source is only followed inside the managed root.
Result<std::vector<records::SourceStatusEntryDto>> refresh_source_statuses(
    const storage::LocalState& state, const std::vector<std::string>& reference_ids,
    const platform::SourceRelocator& relocate = platform::locate_source_by_identity);

}  // namespace vantarel::use_cases
