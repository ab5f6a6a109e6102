// Creating a world: the default-world template fitted to the chosen size, stored in one transaction,
// its entries placed as boxes, then shown through the world switch, all as one undoable change.
//
// A world that is stored but cannot be shown (its entries cannot be placed, or its activation fails)
// is taken back again before the command fails, with the template's folders and files it made, so no
// world is left behind that no undo step covers.

#include <cstdint>
#include <string>
#include <utility>

#include "commands/worlds/switching/new_world_take_back.hpp"
#include "commands/worlds/switching/world_commands.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "rules/user_text.hpp"
#include "storage/worlds/worlds.hpp"
#include "templates/default_template.hpp"
#include "use_cases/default_world_entries.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kCreateWorldLabel = "Create world";

Result<records::WorldSwitchDto> create_template_world(const storage::LocalState& state, const std::string& name,
                                                      std::int32_t width, std::int32_t depth,
                                                      const worlds::SwitchObjects& objects) {
    storage::DatabasePool& pool = *state.database;
    auto change = VANTAREL_TRY(storage::begin_undoable_change(state.write_gate, pool, kCreateWorldLabel));
    const std::string trimmed = VANTAREL_TRY(rules::validate_new_world_name(name));
    VANTAREL_TRY(storage::check_world_size(width, depth));
    // The template's world and boxes carried over to the chosen size once, by the one size mapping.
    const templates::DefaultWorldTemplate world_template =
        VANTAREL_TRY(storage::template_at_size(VANTAREL_TRY(templates::load_default_world_template()), width, depth));
    const worlds::NewWorldBaseline baseline = VANTAREL_TRY(worlds::note_new_world_baseline(pool));
    platform::SpaceReserve room = VANTAREL_TRY(worlds::hold_take_back_room(pool));

    const std::string world_id = VANTAREL_TRY(storage::insert_new_template_world(pool, world_template, trimmed));
    // The template entries this creation had to make again go with the world; while its rows stay, so do they.
    use_cases::MadeTemplateEntries made;
    const worlds::TakeBack take_back = [&]() -> Result<void> {
        room.release();
        VANTAREL_TRY(worlds::take_back_new_world(pool, world_id, baseline));
        if (state.managed_root) use_cases::remove_made_template_entries(*state.managed_root, made);
        return {};
    };

    if (auto placed = use_cases::place_default_world_entries(state, world_template, world_id, &made); !placed) {
        VANTAREL_TRY(take_back());
        return Unexpected(std::move(placed).error());
    }
    // Entered in open floor once the opening has placed the workspace's own boxes too.
    return worlds::switch_world(state, world_id, objects, std::move(change), take_back, use_cases::Arrival::NewWorld);
}

}  // namespace

Outcome create_world(CommandCall& call, std::string name, std::int32_t width, std::int32_t depth) {
    return dispatch::answer(
        create_template_world(*call.local_access->state, name, width, depth, worlds::SwitchObjects::of(call)));
}

}  // namespace vantarel::commands
