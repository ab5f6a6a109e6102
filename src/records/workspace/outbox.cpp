#include "records/workspace/outbox.hpp"

#include "records/workspace/document.hpp"

namespace vantarel::records::workspace {

std::string outbox_generations_to_canonical_bytes(const std::vector<OutboxGeneration>& list) {
    // Strings and integers only: the canonical form cannot fail.
    return std::move(canonical_bytes(list)).value();
}

Expected<std::vector<OutboxGeneration>, std::string> parse_outbox_generations_json(std::string_view text) {
    return read_strict_text<std::vector<OutboxGeneration>>(text);
}

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(OutboxGeneration);

}  // namespace vantarel::records::workspace
