/*
 * Describes what the core reports about media, terminals, file drops and internet worlds as plain
 * value records, each with a list of its JSON fields. The two channel events work differently:
 * each wraps a variant of message records, and a handwritten Codec at the end of the file writes
 * the kind and then the members of the record held into one flat object. The internet records
 * reuse the world, box and floor plan records, so a change to those also changes what is written
 * here.
 */
#pragma once
// Media prepared for streaming, program-window previews, terminals and their channel messages, drop
// channel messages, and the temporary internet worlds with their content. All written only.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/codec.hpp"
#include "records/command_error.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/enums.hpp"

namespace vantarel::records {

struct PreparedMediaDto {
    std::string name;
    std::string mime_type;
    std::string media_id;
    std::string media_url;
    friend bool operator==(const PreparedMediaDto&, const PreparedMediaDto&) = default;
};
VANTAREL_JSON_RECORD(PreparedMediaDto, field("name", &Self::name), field("mimeType", &Self::mime_type),
                     field("mediaId", &Self::media_id), field("mediaUrl", &Self::media_url));

// Unlike in PreparedMediaDto, the id and URL may be absent here. None of the optional fields is
// marked omit_when_none, in contrast to the portal target of a plan segment.
struct PosterMediaDto {
    SourceMediaKind kind = SourceMediaKind::None;
    std::string name;
    std::string mime_type;
    std::optional<std::string> media_id;
    std::optional<std::string> media_url;
    std::optional<TextDocumentDto> document;
    friend bool operator==(const PosterMediaDto&, const PosterMediaDto&) = default;
};
VANTAREL_JSON_RECORD(PosterMediaDto, field("kind", &Self::kind), field("name", &Self::name),
                     field("mimeType", &Self::mime_type), field("mediaId", &Self::media_id),
                     field("mediaUrl", &Self::media_url), field("document", &Self::document));

struct PreviewImageDto {
    std::optional<std::string> preview_data_url;
    friend bool operator==(const PreviewImageDto&, const PreviewImageDto&) = default;
};
VANTAREL_JSON_RECORD(PreviewImageDto, field("previewDataUrl", &Self::preview_data_url));

// A default-made value describes the case without a session: no id, no shell, not running.
struct TerminalSessionDto {
    std::optional<std::string> session_id;  // none when no session was started
    std::optional<std::string> shell;
    bool running = false;
    bool safety_warning_required = false;
    friend bool operator==(const TerminalSessionDto&, const TerminalSessionDto&) = default;
};
VANTAREL_JSON_RECORD(TerminalSessionDto, field("sessionId", &Self::session_id), field("shell", &Self::shell),
                     field("running", &Self::running), field("safetyWarningRequired", &Self::safety_warning_required));

// ---- Terminal channel: {"kind":…} first, then the kind's members -------------------------------------

struct TerminalOutput {
    std::vector<std::uint8_t> data;  // the bytes as read, written as numbers
    friend bool operator==(const TerminalOutput&, const TerminalOutput&) = default;
};
VANTAREL_JSON_RECORD(TerminalOutput, field("data", &Self::data));

struct TerminalStarted {
    std::string shell;
    friend bool operator==(const TerminalStarted&, const TerminalStarted&) = default;
};
VANTAREL_JSON_RECORD(TerminalStarted, field("shell", &Self::shell));

// Has no members and so no VANTAREL_JSON_RECORD. The event writer must skip the member step for
// it, and the whole message is {"kind":"exited"}.
struct TerminalExited {
    friend bool operator==(const TerminalExited&, const TerminalExited&) = default;
};

// The error is nested under its own key and not spread into the message, so its fields can't clash
// with "kind".
struct TerminalFailed {
    CommandError error;
    friend bool operator==(const TerminalFailed&, const TerminalFailed&) = default;
};
VANTAREL_JSON_RECORD(TerminalFailed, field("error", &Self::error));

// Holds exactly one message at a time. A default-made event holds the first alternative, an output
// message with no bytes. An alternative added here also needs its own branch in the Codec's write
// below, because the last branch there names everything left over "failed".
struct TerminalEvent {
    std::variant<TerminalOutput, TerminalStarted, TerminalExited, TerminalFailed> message;
    friend bool operator==(const TerminalEvent&, const TerminalEvent&) = default;
};

// ---- Drop channel ----------------------------------------------------------------------------------

struct ExternalDropDropped {
    std::string drop_id;
    double client_x = 0;  // web-view coordinates
    double client_y = 0;
    // The coordinates are compared exactly, with no tolerance for rounding.
    friend bool operator==(const ExternalDropDropped&, const ExternalDropDropped&) = default;
};
VANTAREL_JSON_RECORD(ExternalDropDropped, field("dropId", &Self::drop_id), field("clientX", &Self::client_x),
                     field("clientY", &Self::client_y));

struct ExternalDropRejected {
    CommandError error;
    friend bool operator==(const ExternalDropRejected&, const ExternalDropRejected&) = default;
};
VANTAREL_JSON_RECORD(ExternalDropRejected, field("error", &Self::error));

// A default-made event holds a dropped message with an empty id, as that alternative comes first.
// The writer tells only this one by type and calls any other "rejected", so a third alternative
// would need a change there too.
struct ExternalDropEvent {
    std::variant<ExternalDropDropped, ExternalDropRejected> message;
    friend bool operator==(const ExternalDropEvent&, const ExternalDropEvent&) = default;
};

// ---- Internet worlds -------------------------------------------------------------------------------

struct InternetSourceDto {
    std::string object_id;
    std::string root_entry_id;
    SourceKind source_kind = SourceKind::Directory;
    friend bool operator==(const InternetSourceDto&, const InternetSourceDto&) = default;
};
VANTAREL_JSON_RECORD(InternetSourceDto, field("objectId", &Self::object_id), field("rootEntryId", &Self::root_entry_id),
                     field("sourceKind", &Self::source_kind));

// Cells from min (inclusive) to max (exclusive).
struct SpatialChunkDto {
    // With an exclusive maximum, a chunk from 0 to 8 and its neighbour from 8 to 16 share no cell,
    // and max minus min is the number of cells along an axis. Equal bounds hold no cells.
    std::string id;
    std::int32_t min_grid_x = 0;
    std::int32_t min_grid_z = 0;
    std::int32_t max_grid_x = 0;
    std::int32_t max_grid_z = 0;
    friend bool operator==(const SpatialChunkDto&, const SpatialChunkDto&) = default;
};
VANTAREL_JSON_RECORD(SpatialChunkDto, field("id", &Self::id), field("minGridX", &Self::min_grid_x),
                     field("minGridZ", &Self::min_grid_z), field("maxGridX", &Self::max_grid_x),
                     field("maxGridZ", &Self::max_grid_z));

// Carries the full picture of a session in one record: the room, its floor plan, boxes and
// sources, plus the bounds of the chunks. The loaded chunks are listed by id only. The nested
// floor plan keeps its own rules for leaving fields out, such as boundarySegments when empty.
struct InternetWorldSessionDto {
    std::string session_id;
    std::string world_id;
    std::string source_url;
    std::string profile;  // "website_fallback" marks a room generated from a web page
    bool persistent = false;
    bool sandboxed = false;
    WorldDto room;
    std::vector<BoxDto> boxes;
    FloorPlanDto floor_plan;
    std::vector<InternetSourceDto> sources;
    std::vector<SpatialChunkDto> spatial_chunks;
    std::vector<std::string> loaded_chunk_ids;
    std::string return_portal_id;
    std::vector<std::string> warnings;
    friend bool operator==(const InternetWorldSessionDto&, const InternetWorldSessionDto&) = default;
};
VANTAREL_JSON_RECORD(InternetWorldSessionDto, field("sessionId", &Self::session_id), field("worldId", &Self::world_id),
                     field("sourceUrl", &Self::source_url), field("profile", &Self::profile),
                     field("persistent", &Self::persistent), field("sandboxed", &Self::sandboxed),
                     field("room", &Self::room), field("boxes", &Self::boxes), field("floorPlan", &Self::floor_plan),
                     field("sources", &Self::sources), field("spatialChunks", &Self::spatial_chunks),
                     field("loadedChunkIds", &Self::loaded_chunk_ids), field("returnPortalId", &Self::return_portal_id),
                     field("warnings", &Self::warnings));

// Has the same boxes, floor plan and sources fields as the session record, but no room, chunk
// bounds or warnings; chunk_ids lists chunks by id alone.
struct InternetWorldChunksDto {
    std::string session_id;
    std::vector<std::string> chunk_ids;
    std::vector<BoxDto> boxes;
    FloorPlanDto floor_plan;
    std::vector<InternetSourceDto> sources;
    friend bool operator==(const InternetWorldChunksDto&, const InternetWorldChunksDto&) = default;
};
VANTAREL_JSON_RECORD(InternetWorldChunksDto, field("sessionId", &Self::session_id), field("chunkIds", &Self::chunk_ids),
                     field("boxes", &Self::boxes), field("floorPlan", &Self::floor_plan),
                     field("sources", &Self::sources));

// The wire names stand in the order of the enumerators, so a new kind has to go in the same place
// in both lists.
enum class InternetContentKind { Text, Image, Pdf, Video, Audio, Download };
VANTAREL_JSON_ENUM(InternetContentKind, "text", "image", "pdf", "video", "audio", "download");

struct InternetContentDto {
    std::string entry_id;
    std::string name;
    // Content whose kind was never set counts as a download.
    InternetContentKind kind = InternetContentKind::Download;
    std::string mime_type;
    std::uint64_t size_bytes = 0;
    // Both the URL and the text are optional, and nothing in the record ties either of them to the
    // kind; whoever fills it has to keep them in step.
    std::optional<std::string> media_url;
    std::optional<std::string> text;
    friend bool operator==(const InternetContentDto&, const InternetContentDto&) = default;
};
VANTAREL_JSON_RECORD(InternetContentDto, field("entryId", &Self::entry_id), field("name", &Self::name),
                     field("kind", &Self::kind), field("mimeType", &Self::mime_type),
                     field("sizeBytes", &Self::size_bytes), field("mediaUrl", &Self::media_url),
                     field("text", &Self::text));

struct InternetDownloadDto {
    std::string file_name;
    std::uint64_t size_bytes = 0;
    friend bool operator==(const InternetDownloadDto&, const InternetDownloadDto&) = default;
};
VANTAREL_JSON_RECORD(InternetDownloadDto, field("fileName", &Self::file_name), field("sizeBytes", &Self::size_bytes));

}  // namespace vantarel::records

namespace vantarel::json {

// The channel messages are written only; their readers refuse every value.
template <>
struct Codec<records::TerminalEvent> {
    // Not a template, so its body can stay in the source file, while write depends on the writer
    // type W and needs its body here.
    static Expected<records::TerminalEvent, std::string> from_value(const Value& v, ReadMode);
    template <class W>
    static void write(W& w, const records::TerminalEvent& event) {
        w.begin_object();
        // The key is written before the visit, so each branch inside must write exactly one string
        // as its value before any members follow.
        w.key("kind");
        // The lambda gets a const reference, so M strips const and the reference; otherwise none
        // of the type comparisons would match. An output message with the bytes 104 and 105
        // becomes {"kind":"output","data":[104,105]}.
        std::visit(
            [&](const auto& m) {
                using M = std::remove_cvref_t<decltype(m)>;
                if constexpr (std::is_same_v<M, records::TerminalOutput>)
                    w.string("output");
                else if constexpr (std::is_same_v<M, records::TerminalStarted>)
                    w.string("started");
                else if constexpr (std::is_same_v<M, records::TerminalExited>)
                    w.string("exited");
                else
                    w.string("failed");
                // Adds the members to the object already open, which keeps them beside "kind" and
                // not in an object of their own. The check is done at compile time, so the call is
                // never instantiated for TerminalExited, which has no field list.
                if constexpr (!std::is_same_v<M, records::TerminalExited>) write_record_members(w, m);
            },
            event.message);
        w.end_object();
    }
};

// Follows the same pattern as the terminal writer: one flat object, "kind" first.
template <>
struct Codec<records::ExternalDropEvent> {
    static Expected<records::ExternalDropEvent, std::string> from_value(const Value& v, ReadMode);
    template <class W>
    static void write(W& w, const records::ExternalDropEvent& event) {
        w.begin_object();
        w.key("kind");
        std::visit(
            [&](const auto& m) {
                using M = std::remove_cvref_t<decltype(m)>;
                w.string(std::is_same_v<M, records::ExternalDropDropped> ? "dropped" : "rejected");
                // Needs no exception here, since both alternatives have a field list. A rejected
                // drop is written as "kind" followed by "error".
                write_record_members(w, m);
            },
            event.message);
        w.end_object();
    }
};

}  // namespace vantarel::json
