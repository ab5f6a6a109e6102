#pragma once
// When one source id takes the place of another (a local duplicate folded onto an incoming source, an
// old id re-keyed onto its portable id), the live rows are moved by plain updates; what those cannot
// reach are the references kept inside stored payloads: placement intents still to be materialised,
// placement aliases and the stored winning versions. Left behind, a later materialisation, fold or
// replay would bring back a source that no longer exists.

#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// Inside the caller's transaction (outbox recording suppressed). Every stored reference to `old_id`
// names `new_id` afterwards; a stored version keeps its version and gets the digest of its new text.
// InvalidWorkspaceMetadata for a stored payload that is not JSON, CorruptData for one that names a
// third source.
Result<void> rebind_portable_sources(storage::Connection& connection, std::string_view old_id, std::string_view new_id);

// The payload with its "folder_source_id" naming `new_id`, as canonical text. It must name one of the two.
Result<std::string> rewrite_payload_source_reference(std::string_view payload, std::string_view old_id,
                                                     std::string_view new_id);

// A source's payload with "id" (required) and "portableSourceId" (when a string) naming `new_id`.
Result<std::string> rewrite_source_payload_ids(std::string_view payload, std::string_view old_id,
                                               std::string_view new_id);

}  // namespace vantarel::portable::sync
