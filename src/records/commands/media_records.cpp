/*
 * Holds the two readers that turn away channel messages, and the codec lines for the media,
 * terminal, drop and internet records.
 */
#include "records/commands/media_records.hpp"

namespace vantarel::json {

// The value is used only to word the error, and the read mode is ignored.
Expected<records::TerminalEvent, std::string> Codec<records::TerminalEvent>::from_value(const Value& v, ReadMode) {
    return Unexpected(invalid_type_text(v, "a terminal channel message, which the core only writes"));
}

Expected<records::ExternalDropEvent, std::string> Codec<records::ExternalDropEvent>::from_value(const Value& v,
                                                                                                ReadMode) {
    return Unexpected(invalid_type_text(v, "a drop channel message, which the core only writes"));
}

}  // namespace vantarel::json

namespace vantarel::records {

// TerminalExited, TerminalEvent and ExternalDropEvent have no line here: the first has no members
// to list, and the two events have Codec specialisations written by hand in the header.
VANTAREL_JSON_CODEC(PreparedMediaDto);
VANTAREL_JSON_CODEC(PosterMediaDto);
VANTAREL_JSON_CODEC(PreviewImageDto);
VANTAREL_JSON_CODEC(TerminalSessionDto);
VANTAREL_JSON_CODEC(TerminalOutput);
VANTAREL_JSON_CODEC(TerminalStarted);
VANTAREL_JSON_CODEC(TerminalFailed);
VANTAREL_JSON_CODEC(ExternalDropDropped);
VANTAREL_JSON_CODEC(ExternalDropRejected);
VANTAREL_JSON_CODEC(InternetSourceDto);
VANTAREL_JSON_CODEC(SpatialChunkDto);
VANTAREL_JSON_CODEC(InternetWorldSessionDto);
VANTAREL_JSON_CODEC(InternetWorldChunksDto);
VANTAREL_JSON_CODEC(InternetContentDto);
VANTAREL_JSON_CODEC(InternetDownloadDto);

}  // namespace vantarel::records
