// The readers and writers of the records described in omissions.hpp.

#include "records/package/omissions.hpp"

#include "json/codec.hpp"

namespace vantarel::records::package {

VANTAREL_JSON_CODEC(PackageOmissions);

}  // namespace vantarel::records::package
