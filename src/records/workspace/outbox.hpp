#pragma once
// The outbox generations of a pending publication: which outbox row, at which generation, went into the
// envelope, so that only those rows are removed once it is published. Kept as canonical text in the
// local database, never in the workspace folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

struct OutboxGeneration {
    std::string entity_kind;
    std::string entity_id;
    std::int64_t generation = 0;

    friend bool operator==(const OutboxGeneration&, const OutboxGeneration&) = default;
};

VANTAREL_JSON_RECORD(OutboxGeneration, field("entityKind", &Self::entity_kind), field("entityId", &Self::entity_id),
                     field("generation", &Self::generation));

// The list's canonical text: an array of objects with members `entityId`, `entityKind`, `generation`.
std::string outbox_generations_to_canonical_bytes(const std::vector<OutboxGeneration>& list);

// Strict parse of the stored text, then the list (a top-level value that is not an array fails).
Expected<std::vector<OutboxGeneration>, std::string> parse_outbox_generations_json(std::string_view text);

}  // namespace vantarel::records::workspace
