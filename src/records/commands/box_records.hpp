/*
 * Plain value records that carry the results of commands to the interface as JSON. A macro after
 * each struct binds its members to camelCase keys, so a member can be renamed without the
 * interface noticing, but a key cannot. Larger results hold smaller records by value: boxes appear
 * in three of them, and a folder view is put together from breadcrumbs, folders and files. The
 * structs check nothing, so ranges and agreement between fields are up to the code that fills
 * them.
 */
#pragma once
// Boxes and what lies inside them: the box record, the results of box commands, folder-view pages, text
// documents, properties, the managed-root synchronisation settings and results, source availability and
// containment. All are written only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/enums.hpp"

namespace vantarel::records {

struct BoxDto {
    std::string id;
    std::string room_id;
    std::string name;
    std::string color;
    BoxSize size = BoxSize::Normal;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    // Counted in steps of 90 degrees, so 1 is 90 and 3 is 270. The type does not limit the value
    // to 0 through 3.
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t revision = 0;
    SourceStatus status = SourceStatus::Available;
    SourceKind source_kind = SourceKind::Directory;
    bool managed = false;
    // Unacknowledged new items; the key is left out when there are none.
    std::uint64_t new_item_count = 0;
    // Compares the item count too, so two boxes that differ only in new_item_count are unequal.
    friend bool operator==(const BoxDto&, const BoxDto&) = default;
};
// Only newItemCount is subject to omission: 3 is written under its key, while 0 leaves the key
// out, and a reader must take its absence as 0. A gridX of 0 does not fall under this rule.
VANTAREL_JSON_RECORD(BoxDto, field("id", &Self::id), field("roomId", &Self::room_id), field("name", &Self::name),
                     field("color", &Self::color), field("size", &Self::size), field("gridX", &Self::grid_x),
                     field("gridY", &Self::grid_y), field("gridZ", &Self::grid_z),
                     field("rotationQuarterTurns", &Self::rotation_quarter_turns), field("revision", &Self::revision),
                     field("status", &Self::status), field("sourceKind", &Self::source_kind),
                     field("managed", &Self::managed), field("newItemCount", &Self::new_item_count).omit_when_zero());

// Unpacking can succeed in part. The boxes are listed in full, while skipped entries are only
// counted, without a name or a reason.
struct UnpackResultDto {
    std::vector<BoxDto> boxes;
    std::uint64_t skipped_entries = 0;
    friend bool operator==(const UnpackResultDto&, const UnpackResultDto&) = default;
};
VANTAREL_JSON_RECORD(UnpackResultDto, field("boxes", &Self::boxes), field("skippedEntries", &Self::skipped_entries));

// Boxes travel as whole records and removed ones as bare ids, so a reader can replace the former
// by id and drop the latter. The count is a separate field that is not computed from the two lists
// here.
struct BoxChangeDto {
    std::vector<BoxDto> boxes;
    std::vector<std::string> removed_box_ids;
    std::uint64_t affected_count = 0;
    friend bool operator==(const BoxChangeDto&, const BoxChangeDto&) = default;
};
VANTAREL_JSON_RECORD(BoxChangeDto, field("boxes", &Self::boxes), field("removedBoxIds", &Self::removed_box_ids),
                     field("affectedCount", &Self::affected_count));

// Boxes and wall posters have separate lists, so a reader knows which kind of object an id belongs
// to. Either list may be empty.
struct RemovedObjectsDto {
    std::vector<std::string> removed_box_ids;
    std::vector<std::string> removed_wall_poster_ids;
    bool moved_to_trash = false;  // the real item went to the trash, not only its box out of the world
    friend bool operator==(const RemovedObjectsDto&, const RemovedObjectsDto&) = default;
};
VANTAREL_JSON_RECORD(RemovedObjectsDto, field("removedBoxIds", &Self::removed_box_ids),
                     field("removedWallPosterIds", &Self::removed_wall_poster_ids),
                     field("movedToTrash", &Self::moved_to_trash));

struct FolderBreadcrumbDto {
    std::string id;
    std::string name;
    friend bool operator==(const FolderBreadcrumbDto&, const FolderBreadcrumbDto&) = default;
};
VANTAREL_JSON_RECORD(FolderBreadcrumbDto, field("id", &Self::id), field("name", &Self::name));

struct FolderEntryDto {
    std::string id;
    std::string name;
    // Optional because 0 is a real answer: it means an empty folder, which must stay distinct from
    // a failed count.
    std::optional<std::uint64_t> direct_entry_count;  // none: could not be counted
    std::optional<std::int64_t> modified_at;
    friend bool operator==(const FolderEntryDto&, const FolderEntryDto&) = default;
};
VANTAREL_JSON_RECORD(FolderEntryDto, field("id", &Self::id), field("name", &Self::name),
                     field("directEntryCount", &Self::direct_entry_count), field("modifiedAt", &Self::modified_at));

struct FileEntryDto {
    std::string id;
    std::string name;
    std::uint64_t size_bytes = 0;
    std::optional<std::int64_t> modified_at;
    bool is_link = false;
    // The picture travels inside the record, so a view with many thumbnails becomes a large
    // message. A reader must cope with its absence.
    std::optional<std::string> thumbnail_data_url;
    friend bool operator==(const FileEntryDto&, const FileEntryDto&) = default;
};
VANTAREL_JSON_RECORD(FileEntryDto, field("id", &Self::id), field("name", &Self::name),
                     field("sizeBytes", &Self::size_bytes), field("modifiedAt", &Self::modified_at),
                     field("isLink", &Self::is_link), field("thumbnailDataUrl", &Self::thumbnail_data_url));

struct FolderViewDto {
    std::string box_id;
    std::string directory_id;
    std::optional<std::string> parent_id;  // none for the box's own folder
    std::vector<FolderBreadcrumbDto> breadcrumbs;
    std::vector<FolderEntryDto> folders;
    std::vector<FileEntryDto> files;
    // The defaults describe page 0 of 1, which fits counting from zero: with a page_count of 3 the
    // pages are 0, 1 and 2.
    std::uint32_t page = 0;
    std::uint32_t page_count = 1;
    // Stands for the whole folder, so it can exceed the combined length of folders and files,
    // which carry one page.
    std::uint64_t total_entry_count = 0;
    bool managed = false;
    friend bool operator==(const FolderViewDto&, const FolderViewDto&) = default;
};
VANTAREL_JSON_RECORD(FolderViewDto, field("boxId", &Self::box_id), field("directoryId", &Self::directory_id),
                     field("parentId", &Self::parent_id), field("breadcrumbs", &Self::breadcrumbs),
                     field("folders", &Self::folders), field("files", &Self::files), field("page", &Self::page),
                     field("pageCount", &Self::page_count), field("totalEntryCount", &Self::total_entry_count),
                     field("managed", &Self::managed));

enum class TextDocumentFormat { Markdown, Json, Text };
// The names match the enumerators by position: Markdown is "markdown", Json is "json" and Text is
// "text". A new enumerator needs its name at the same place in this list.
VANTAREL_JSON_ENUM(TextDocumentFormat, "markdown", "json", "text");

// Starts as plain text that cannot be edited, so the code that fills it has to turn editing on.
// The session id is a separate optional, and a reader must test for it before use.
struct TextDocumentDto {
    std::string name;
    std::string content;
    TextDocumentFormat format = TextDocumentFormat::Text;
    bool editable = false;
    std::optional<std::string> edit_session_id;
    friend bool operator==(const TextDocumentDto&, const TextDocumentDto&) = default;
};
VANTAREL_JSON_RECORD(TextDocumentDto, field("name", &Self::name), field("content", &Self::content),
                     field("format", &Self::format), field("editable", &Self::editable),
                     field("editSessionId", &Self::edit_session_id));

struct EntryPropertiesDto {
    std::string name;
    ManagedEntryKind kind = ManagedEntryKind::File;
    std::string type_name;
    std::optional<std::string> extension;
    std::string relative_location;
    std::uint64_t size_bytes = 0;
    std::uint64_t file_count = 0;
    std::uint64_t folder_count = 0;
    // The three times are optional one by one, since a file system may supply some and not others,
    // a creation time for instance. A missing time must not be read as 0.
    std::optional<std::int64_t> created_at;
    std::optional<std::int64_t> modified_at;
    std::optional<std::int64_t> accessed_at;
    bool read_only = false;
    bool hidden = false;
    bool managed_root = false;
    friend bool operator==(const EntryPropertiesDto&, const EntryPropertiesDto&) = default;
};
VANTAREL_JSON_RECORD(EntryPropertiesDto, field("name", &Self::name), field("kind", &Self::kind),
                     field("typeName", &Self::type_name), field("extension", &Self::extension),
                     field("relativeLocation", &Self::relative_location), field("sizeBytes", &Self::size_bytes),
                     field("fileCount", &Self::file_count), field("folderCount", &Self::folder_count),
                     field("createdAt", &Self::created_at), field("modifiedAt", &Self::modified_at),
                     field("accessedAt", &Self::accessed_at), field("readOnly", &Self::read_only),
                     field("hidden", &Self::hidden), field("managedRoot", &Self::managed_root));

struct CreatedEntryDto {
    ManagedEntryKind kind = ManagedEntryKind::File;
    std::string name;
    std::uint32_t page = 0;
    friend bool operator==(const CreatedEntryDto&, const CreatedEntryDto&) = default;
};
VANTAREL_JSON_RECORD(CreatedEntryDto, field("kind", &Self::kind), field("name", &Self::name),
                     field("page", &Self::page));

// The landing cell has x and z but no height, unlike the position of a BoxDto, which has grid_y as
// well.
struct ManagedSyncConfigDto {
    std::string home_room_id;
    std::int32_t landing_grid_x = 0;
    std::int32_t landing_grid_z = 0;
    std::int64_t revision = 0;
    friend bool operator==(const ManagedSyncConfigDto&, const ManagedSyncConfigDto&) = default;
};
VANTAREL_JSON_RECORD(ManagedSyncConfigDto, field("homeRoomId", &Self::home_room_id),
                     field("landingGridX", &Self::landing_grid_x), field("landingGridZ", &Self::landing_grid_z),
                     field("revision", &Self::revision));

// The settings are nested under their own key, so their revision cannot be mistaken for one of the
// result. The counters are independent numbers, and nothing here ties them to each other or to the
// lengths of the lists.
struct ManagedSyncResultDto {
    ManagedSyncConfigDto config;
    std::uint64_t processed_entries = 0;
    std::uint64_t queued_entries = 0;
    std::uint64_t created_objects = 0;
    std::uint64_t preserved_objects = 0;
    std::uint64_t new_nested_items = 0;
    std::uint64_t skipped_entries = 0;
    // Not optional, unlike modified_at in the entry records, so a result whose time was not set
    // carries 0.
    std::int64_t scanned_at = 0;
    bool has_more = false;
    std::vector<BoxDto> boxes;
    std::vector<std::string> removed_box_ids;
    std::vector<std::string> removed_wall_poster_ids;
    friend bool operator==(const ManagedSyncResultDto&, const ManagedSyncResultDto&) = default;
};
// The keys boxes and removedBoxIds are spelled as in BoxChangeDto, and removedWallPosterIds as in
// RemovedObjectsDto, so a reader can apply these results in the same way. A key changed in one
// record should change in the others.
VANTAREL_JSON_RECORD(ManagedSyncResultDto, field("config", &Self::config),
                     field("processedEntries", &Self::processed_entries), field("queuedEntries", &Self::queued_entries),
                     field("createdObjects", &Self::created_objects),
                     field("preservedObjects", &Self::preserved_objects),
                     field("newNestedItems", &Self::new_nested_items), field("skippedEntries", &Self::skipped_entries),
                     field("scannedAt", &Self::scanned_at), field("hasMore", &Self::has_more),
                     field("boxes", &Self::boxes), field("removedBoxIds", &Self::removed_box_ids),
                     field("removedWallPosterIds", &Self::removed_wall_poster_ids));

// Shares its status enum with BoxDto, so availability can be refreshed without sending whole
// boxes. The default is Available, and any other state has to be set explicitly.
struct SourceStatusEntryDto {
    std::string reference_id;
    SourceStatus status = SourceStatus::Available;
    friend bool operator==(const SourceStatusEntryDto&, const SourceStatusEntryDto&) = default;
};
VANTAREL_JSON_RECORD(SourceStatusEntryDto, field("referenceId", &Self::reference_id), field("status", &Self::status));

// One step of containment, in which the order of the ids matters: swapping them turns the relation
// around. A holding B and B holding C are two records, A with B and B with C.
struct SourceRelationDto {
    std::string parent_id;
    std::string child_id;
    friend bool operator==(const SourceRelationDto&, const SourceRelationDto&) = default;
};
VANTAREL_JSON_RECORD(SourceRelationDto, field("parentId", &Self::parent_id), field("childId", &Self::child_id));

}  // namespace vantarel::records
