#include "records/commands/media_records.hpp"

namespace vantarel::json {

Expected<records::TerminalEvent, std::string> Codec<records::TerminalEvent>::from_value(const Value& v, ReadMode) {
    return Unexpected(invalid_type_text(v, "a terminal channel message, which the core only writes"));
}

Expected<records::ExternalDropEvent, std::string> Codec<records::ExternalDropEvent>::from_value(const Value& v,
                                                                                             ReadMode) {
    return Unexpected(invalid_type_text(v, "a drop channel message, which the core only writes"));
}

}  // namespace vantarel::json
