// The readers and writers of the records described in box_records.hpp.

#include "records/commands/box_records.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

// The list follows the header's order and names its fifteen records; the TextDocumentFormat enum
// has no line here. BoxDto stands above the three results that hold it, as do the folder and file
// entries above FolderViewDto.
VANTAREL_JSON_CODEC(BoxDto);
VANTAREL_JSON_CODEC(UnpackResultDto);
VANTAREL_JSON_CODEC(BoxChangeDto);
VANTAREL_JSON_CODEC(RemovedObjectsDto);
VANTAREL_JSON_CODEC(FolderBreadcrumbDto);
VANTAREL_JSON_CODEC(FolderEntryDto);
VANTAREL_JSON_CODEC(FileEntryDto);
VANTAREL_JSON_CODEC(FolderViewDto);
VANTAREL_JSON_CODEC(TextDocumentDto);
VANTAREL_JSON_CODEC(EntryPropertiesDto);
VANTAREL_JSON_CODEC(CreatedEntryDto);
VANTAREL_JSON_CODEC(ManagedSyncConfigDto);
VANTAREL_JSON_CODEC(ManagedSyncResultDto);
VANTAREL_JSON_CODEC(SourceStatusEntryDto);
VANTAREL_JSON_CODEC(SourceRelationDto);

}  // namespace vantarel::records
