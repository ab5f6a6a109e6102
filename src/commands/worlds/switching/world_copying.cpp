// Copying a world: the copy is written in one transaction under one undoable change, then shown through
// the world switch. A copy whose activation fails is taken back again before the command fails, so no
// copy is left behind that no undo step covers.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "commands/worlds/switching/new_world_take_back.hpp"
#include "commands/worlds/switching/world_commands.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "rules/user_text.hpp"
#include "storage/worlds/worlds.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kCopyWorldLabel = "Copy world";

Result<records::WorldSwitchDto> copy_and_show(const storage::LocalState& state, const std::string& room_id,
                                              const std::string& name, const std::optional<std::string>& password,
                                              const worlds::SwitchObjects& objects) {
    storage::DatabasePool& pool = *state.database;
    auto change = VANTAREL_TRY(storage::begin_undoable_change(state.write_gate, pool, kCopyWorldLabel));
    const std::string trimmed = VANTAREL_TRY(rules::validate_new_world_name(name));
    const worlds::NewWorldBaseline baseline = VANTAREL_TRY(worlds::note_new_world_baseline(pool));
    // Taking a copy back removes as many rows as the copy wrote: the room grows with the world.
    const auto elements = storage::count_room_elements(pool, room_id);
    platform::SpaceReserve room = VANTAREL_TRY(worlds::hold_take_back_room(
        pool, elements ? static_cast<std::uint64_t>(std::max<std::int64_t>(*elements, 0)) : 0));
    const std::string world_id = VANTAREL_TRY(storage::copy_stored_world(pool, room_id, trimmed, password));
    return worlds::switch_world(state, world_id, objects, std::move(change), [&] {
        room.release();
        return worlds::take_back_new_world(pool, world_id, baseline);
    });
}

}  // namespace

Outcome copy_world(CommandCall& call, std::string room_id, std::string name, std::optional<std::string> password) {
    return dispatch::answer(
        copy_and_show(*call.local_access->state, room_id, name, password, worlds::SwitchObjects::of(call)));
}

}  // namespace vantarel::commands
