// The documents other devices leave in a workspace folder, read as the workspace reads them (no link
// followed, the byte cap, the JSON limits, the record's strict reader). The first byte chooses the
// document kind; the rest is the file. A refusal is malformed-metadata or a passed limit; an accepted
// document written back in the file form reads again to the same canonical bytes. A session snapshot
// also passes its value checks (a bad device name is refused as the presence settings refuse it), and
// an accepted one written back reads again to the same snapshot with no item dropped.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_workspace.hpp"
#include "portable/session_snapshots.hpp"
#include "records/workspace/device.hpp"
#include "records/workspace/manifest.hpp"
#include "records/workspace/presence.hpp"
#include "records/workspace/session.hpp"
#include "util/time.hpp"

using namespace vantarel;
namespace ws = records::workspace;

namespace {

constexpr std::string_view kWorkspace = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
constexpr std::string_view kDevice = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";

void session_snapshot(std::string_view bytes) {
    static const std::int64_t now = *util::parse_rfc3339_millis("2026-03-01T09:15:00.000Z");
    const auto path = fuzz::write_temporary_file("session.json", bytes);
    auto read = portable::read_session_snapshot_file(path, kWorkspace, kDevice, now);
    if (!read) {
        // A snapshot's device name is judged by the presence settings' own rule, with its error.
        const ErrorKind kind = read.error().kind();
        fuzz::check(fuzz::workspace_refusal(kind) || kind == ErrorKind::InvalidPreferences,
                    "an undocumented snapshot refusal", read.error().name());
        return;
    }
    fuzz::check(read->snapshot.items.size() <= portable::kMaxSnapshotItems, "a snapshot past its item limit");
    auto text = ws::to_indented_finite(read->snapshot);
    fuzz::check(text.has_value(), "an accepted snapshot cannot be written");
    const auto written = fuzz::write_temporary_file("session-written.json", *text);
    auto reread = portable::read_session_snapshot_file(written, kWorkspace, kDevice, now);
    fuzz::check(reread.has_value(), "a snapshot written back is refused", reread ? "" : reread.error().name());
    fuzz::check(reread->dropped_items == 0, "a snapshot written back drops items");
    fuzz::check(reread->snapshot == read->snapshot, "a snapshot written back reads differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr std::size_t cap = portable::kSmallDocumentCap;
    switch (data[0] % 8) {
    case 0: fuzz::read_document<ws::DeviceRecord>(rest, cap, "device record"); break;
    case 1: fuzz::read_document<ws::WorkspaceDeviceClaim>(rest, cap, "device claim"); break;
    case 2: fuzz::read_document<ws::WorkspaceManifest>(rest, cap, "workspace manifest"); break;
    case 3: fuzz::read_document<ws::WorkspaceRegistry>(rest, cap, "workspace registry"); break;
    case 4: fuzz::read_document<ws::V157MigrationMarker>(rest, cap, "migration marker"); break;
    case 5: fuzz::read_document<ws::LocalPresenceSettings>(rest, cap, "presence settings"); break;
    case 6: fuzz::read_document<ws::PresenceRecord>(rest, cap, "presence record"); break;
    default: session_snapshot(rest); break;
    }
    return 0;
}
