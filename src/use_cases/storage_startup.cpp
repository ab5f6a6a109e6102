#include "use_cases/storage_startup.hpp"

#include "portable/sync/sync_state_opening.hpp"
#include "storage/startup/bootstrap.hpp"

namespace vantarel::use_cases {

Result<storage::LocalState> start_storage(const storage::WorkspaceLayout& layout, bool database_existed) {
    storage::LocalState state = VANTAREL_TRY(storage::begin_storage_startup(layout));
    VANTAREL_TRY(portable::sync::open_portable_workspace(*state.database, layout, database_existed));
    VANTAREL_TRY(storage::finish_storage_startup(state));
    return state;
}

}  // namespace vantarel::use_cases
