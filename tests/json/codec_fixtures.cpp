// The readers and writers of the records described in codec_fixtures.hpp.

#include "codec_fixtures.hpp"

#include "json/codec.hpp"

namespace fixtures {

VANTAREL_JSON_CODEC(WorkspaceManifest);
VANTAREL_JSON_CODEC(CommandError);
VANTAREL_JSON_CODEC(Pair);
VANTAREL_JSON_CODEC(Gapped);
VANTAREL_JSON_CODEC(Single);
VANTAREL_JSON_CODEC(Empty);
VANTAREL_JSON_CODEC(Sample);
VANTAREL_JSON_CODEC(Device);
VANTAREL_JSON_CODEC(Transform);
VANTAREL_JSON_CODEC(Everything);
VANTAREL_JSON_CODEC(Holder);
VANTAREL_JSON_CODEC(Tally);

}  // namespace fixtures
