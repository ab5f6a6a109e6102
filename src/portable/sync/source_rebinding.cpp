#include "portable/sync/source_rebinding.hpp"

#include <utility>
#include <vector>

#include "json/writer.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/payload_members.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {
namespace {

// Sets the text member `name` to `new_id` when it names `old_id`; keeps it when it names `new_id`.
// `required`: a missing or non-text member is CorruptData, else it is left alone.
Result<json::Value> renamed_member(json::Document& doc, json::Value object, std::string_view name,
                                   std::string_view old_id, std::string_view new_id, bool required) {
    const json::Value* member = object.find(name);
    if (member == nullptr || !member->is_string()) {
        if (required) return fail(ErrorKind::CorruptData);
        return object;
    }
    if (member->as_string() == new_id) return object;
    if (member->as_string() != old_id) return fail(ErrorKind::CorruptData);
    return with_member(doc, object, name, string_in(doc, new_id));
}

Result<std::string> canonical_text(const json::Value& value) {
    auto text = json::to_canonical(value);
    if (!text) return fail(ErrorKind::CorruptData);
    return std::move(*text);
}

}  // namespace

Result<std::string> rewrite_payload_source_reference(std::string_view payload, std::string_view old_id,
                                                     std::string_view new_id) {
    json::Document doc = VANTAREL_TRY(parse_payload_json(payload));
    if (!doc.root().is_object()) return fail(ErrorKind::CorruptData);
    const json::Value root = doc.root();
    return canonical_text(VANTAREL_TRY(renamed_member(doc, root, "folder_source_id", old_id, new_id, true)));
}

Result<std::string> rewrite_source_payload_ids(std::string_view payload, std::string_view old_id,
                                               std::string_view new_id) {
    json::Document doc = VANTAREL_TRY(parse_payload_json(payload));
    if (!doc.root().is_object()) return fail(ErrorKind::CorruptData);
    json::Value root = VANTAREL_TRY(renamed_member(doc, doc.root(), "id", old_id, new_id, true));
    root = VANTAREL_TRY(renamed_member(doc, root, "portableSourceId", old_id, new_id, false));
    return canonical_text(root);
}

Result<void> rebind_portable_sources(storage::Connection& connection, std::string_view old_id,
                                     std::string_view new_id) {
    // Intents waiting to be materialised, live placement aliases (they carry the payload their version
    // gave the box) and stored winning versions of any kind; a version keeps its version.
    for (const storage::SourcePayloadTable table :
         {storage::SourcePayloadTable::PlacementIntents, storage::SourcePayloadTable::PlacementAliases,
          storage::SourcePayloadTable::EntityVersions}) {
        const auto rows = VANTAREL_TRY(storage::payloads_naming_source(connection, table, old_id));
        for (const storage::StoredSourcePayload& row : rows) {
            const std::string text = VANTAREL_TRY(rewrite_payload_source_reference(row.payload, old_id, new_id));
            VANTAREL_TRY(storage::replace_source_payload(connection, table, row, new_id, text,
                                                         util::sha256(std::string_view(text))));
        }
    }
    // The tombstoned and payload-less placement aliases follow too.
    return storage::move_remaining_placement_aliases(connection, old_id, new_id);
}

}  // namespace vantarel::portable::sync
