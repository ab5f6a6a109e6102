#pragma once
// The `portable_source_bindings` table: where each portable source lies on this device. The rows never
// leave the device; the synchronisation reads them when it applies another device's change of a source.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

struct PortableSourceBinding {
    std::string platform;
    std::string locator_native;
    util::Sha256Digest locator_hash{};
    std::optional<std::string> identity_kind;
    std::optional<std::string> identity_value;
    bool available = true;
};

// Inserts the source's binding, or replaces every other column of the one it has; stamped now.
Result<void> insert_portable_source_binding(Connection& c, std::string_view portable_source_id,
                                            const PortableSourceBinding& binding);

// None when this device has no binding for the source. Database; a locator hash that is not 32 bytes is
// a broken invariant.
Result<std::optional<PortableSourceBinding>> find_portable_source_binding(Connection& c,
                                                                          std::string_view portable_source_id);

Result<void> remove_portable_source_binding(Connection& c, std::string_view portable_source_id);

// The portable sources bound here whose file or folder is not available on this device.
Result<std::int64_t> count_unavailable_source_bindings(Connection& c);

// The binding of source `from` becomes that of `to`, unless `to` has one, which stays; `from`'s goes.
Result<void> move_portable_source_binding(Connection& c, std::string_view from, std::string_view to);

// A replacement of the synchronised projection deletes the sources and, by cascade, their bindings. They
// are kept aside on the connection first and go back before the sources are applied, so that a source
// outside the workspace folder keeps the place this device knows for it instead of becoming a ghost.
Result<void> keep_source_bindings_aside(Connection& c);
Result<void> put_source_bindings_back(Connection& c);

// Once the projection is rebuilt, the bindings whose source did not come back go.
Result<void> remove_bindings_of_missing_sources(Connection& c);

}  // namespace vantarel::storage
