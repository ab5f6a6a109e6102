#include "app/startup_wiring.hpp"

#include <utility>

#include "commands/workspace/portable_workspace_service.hpp"
#include "dispatch/drop_broker.hpp"
#include "dispatch/workspace_selections.hpp"
#include "internet/https_client.hpp"
#include "internet/remote_world.hpp"
#include "internet/website/website_fetch.hpp"
#include "native/local_media_service.hpp"
#include "native/portal/portal_registry.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "native/terminals/terminal_sessions.hpp"
#include "platform/dialogs.hpp"
#include "platform/known_folders.hpp"
#include "platform/opener.hpp"
#include "platform/window_system.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::app {
namespace {

// The portal works through a connection of its own to the X server; without one every open is refused.
std::shared_ptr<native::portal::ProgramWindowPortals> program_window_portals() {
    std::shared_ptr<native::portal::ProgramWindows> windows;
    if (auto system = platform::connect_x11_window_system()) {
        windows = std::make_shared<native::portal::ProgramWindows>(std::move(system),
                                                                   std::make_shared<platform::SpawnProgramStarter>());
    }
    return std::make_shared<native::portal::ProgramWindowPortals>(std::move(windows));
}

}  // namespace

std::shared_ptr<dispatch::WindowClosingServices> window_closing_services(
    const background::BackgroundServices& services) {
    auto closing = std::make_shared<dispatch::WindowClosingServices>();
    closing->synchronize_workspace = services.portable.synchronize_workspace;
    closing->checkpoint_portable_workspace = services.portable.checkpoint_portable_workspace;
    closing->world_backup_snapshot = services.backup.world_backup_snapshot;
    return closing;
}

RunningApplication wire_startup(WiringTargets targets, StartupInputs inputs) {
    dispatch::StateRegistry& registry = targets.registry;
    storage::LocalState& state = inputs.state;
    // A document saved by a command reaches the managed-root mirror through the same service the
    // synchronisation task uses.
    if (auto apply = targets.services.managed.apply_managed_path_changes) {
        auto mirror = std::make_shared<dispatch::ManagedMirrorServices>();
        mirror->apply_path_changes = [apply = std::move(apply)](
                                         const storage::LocalState& s,
                                         std::vector<std::filesystem::path> paths) -> Result<void> {
            auto applied = apply(s, std::move(paths));
            if (!applied) return Unexpected(std::move(applied).error());
            return {};
        };
        dispatch::StateRegistry::register_once(registry.managed_mirror, std::move(mirror));
    }

    auto preferences =
        std::make_shared<dispatch::PreferenceState>(dispatch::PreferenceState{state.database, state.write_gate});
    auto local_access = dispatch::LocalAccessGate::create();
    auto world_load = std::make_shared<dispatch::WorldLoadGate>();

    // The watcher's handler starts delivering as soon as the watch succeeds; it touches only its own
    // channels, never the registry.
    background::BackgroundWiring channels = background::wire_background_channels(state, inputs.diagnostics);

    dispatch::StateRegistry::register_once(registry.closing, window_closing_services(targets.services));

    // The tasks get copies taken before the state itself is registered; copies share every lock and pool.
    background::BackgroundStart start{targets.host,
                                      state,
                                      world_load,
                                      local_access,
                                      inputs.database_existed,
                                      inputs.database_relocated,
                                      std::move(targets.services),
                                      std::make_shared<dispatch::CallActivity>()};
    // The idle memory release listens to the end of every call.
    dispatch::StateRegistry::register_once(registry.activity, start.activity);

    RunningApplication running;
    // Media addresses and the origin allowed to read them are the host's own.
    native::MediaSite media_site;
    if (targets.host)
        media_site = native::MediaSite{targets.host->scheme_base("vantarel-source"), targets.host->page_origin()};
    running.media = std::make_shared<native::LocalMediaRegistry>(local_access, std::move(media_site));

    dispatch::StateRegistry::register_once(registry.diagnostics, std::move(inputs.diagnostics));
    dispatch::StateRegistry::register_once(registry.folder_views, use_cases::attach_folder_views(state));
    dispatch::StateRegistry::register_once(registry.local_state,
                                           std::make_shared<storage::LocalState>(std::move(state)));
    dispatch::StateRegistry::register_once(registry.preferences, std::move(preferences));
    dispatch::StateRegistry::register_once(registry.world_load, world_load);
    dispatch::StateRegistry::register_once(registry.local_access, local_access);
    dispatch::StateRegistry::register_once<dispatch::LocalMediaService>(registry.media, running.media);
    // Media addresses of internet sessions, like those of local media, are the host's own.
    internet::MediaSite internet_media_site;
    if (targets.host)
        internet_media_site =
            internet::MediaSite{targets.host->scheme_base("vantarel-media"), targets.host->page_origin()};
    const std::string internet_media_base = internet_media_site.media_base;
    running.remote_world =
        internet::prepare_internet_session_root(inputs.local_data_dir, local_access, std::move(internet_media_site));
    // Public pages that publish no world are read by the page-reading program and become a room.
    if (registry.https) {
        internet::InternetLoadSettings load;
        load.convert_website_page = internet::website::website_page_conversion(internet::website::WebsiteFetchServices{
            registry.https, internet::website::program_page_reading(), internet_media_base});
        running.remote_world->set_load_settings(std::move(load));
    }
    dispatch::StateRegistry::register_once<dispatch::RemoteWorldService>(registry.remote_world, running.remote_world);
    dispatch::StateRegistry::register_once(registry.broker, std::make_shared<dispatch::ExternalDropBroker>());
    dispatch::StateRegistry::register_once<dispatch::TerminalRegistry>(
        registry.terminals, native::TerminalSessions::create(native::default_terminal_settings()));
    dispatch::StateRegistry::register_once<dispatch::NativeAppPortalRegistry>(registry.native_app_portals,
                                                                              program_window_portals());
    dispatch::StateRegistry::register_once(registry.selections, std::make_shared<dispatch::WorkspaceSelectionState>());
    dispatch::StateRegistry::register_once<dispatch::PortableWorkspaceService>(
        registry.portable_workspace, std::make_shared<commands::PortableWorkspaceOperations>());

    running.tasks = background::start_background_tasks(targets.clock, std::move(channels), std::move(start));
    return running;
}

}  // namespace vantarel::app
