// The readers and writers of the records described in command_error.hpp.

#include "records/command_error.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

VANTAREL_JSON_CODEC(CommandError);

}  // namespace vantarel::records
