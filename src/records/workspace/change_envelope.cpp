#include "records/workspace/change_envelope.hpp"

#include "util/sha.hpp"

namespace vantarel::records::workspace {

namespace detail {
std::string sha256_hex_text(std::string_view bytes) { return util::sha256_hex(bytes); }
}  // namespace detail

Expected<std::string, std::string> vector_clock_to_canonical(const VectorClock& clock) {
    return canonical_bytes(clock);
}

Expected<VectorClock, std::string> read_vector_clock_text(std::string_view text) {
    return read_strict_text<VectorClock>(text);
}

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(EntityMutation);
VANTAREL_JSON_CODEC(ChangeEnvelope);

}  // namespace vantarel::records::workspace
