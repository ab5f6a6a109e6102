// The readers and writers of the records described in template_records.hpp.

#include "records/defaults/template_records.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

VANTAREL_JSON_CODEC(TemplatePose);
VANTAREL_JSON_CODEC(TemplateSegment);
VANTAREL_JSON_CODEC(TemplateFloorLine);
VANTAREL_JSON_CODEC(TemplateLight);
VANTAREL_JSON_CODEC(TemplateCabinet);
VANTAREL_JSON_CODEC(TemplatePlacement);
VANTAREL_JSON_CODEC(DefaultWorldEntry);
VANTAREL_JSON_CODEC(DefaultWorldDefinition);
VANTAREL_JSON_CODEC(DefaultWorldManifest);

}  // namespace vantarel::records
