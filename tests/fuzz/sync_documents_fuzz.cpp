// Change envelopes and checkpoints of other devices, read as the synchronisation reads them (the
// bounded typed read) and then checked (the envelope checks, the checkpoint verification). The first
// byte chooses: bit 0 an envelope or a checkpoint; bit 1 reseals the document (its integrity digest
// recomputed before the checks), so that the checks past the digest are reached. A refusal is
// malformed-metadata or a passed limit; an accepted document written back reads again to the same
// canonical bytes, and one that passed its checks passes them again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_workspace.hpp"
#include "portable/envelope_checks.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "records/workspace/change_envelope.hpp"
#include "records/workspace/checkpoint.hpp"

using namespace vantarel;
namespace ws = records::workspace;

namespace {

template <class T, class Check>
void read_and_check(std::string_view bytes, std::size_t cap, bool reseal, std::string_view what, Check&& checks) {
    auto record = fuzz::read_document<T>(bytes, cap, what);
    if (!record) return;
    if (reseal) {
        auto digest = ws::integrity_sha256(*record);
        if (!digest) return;
        record->integrity_sha256 = *digest;
    }
    // Each document is checked against the workspace it names, so that the checks past that one are
    // reached; a wrong workspace is a refusal like any other.
    auto checked = checks(*record, record->workspace_id);
    if (!checked) {
        fuzz::check(fuzz::workspace_refusal(checked.error().kind()), "an undocumented refusal of the checks",
                    checked.error().name());
        return;
    }
    fuzz::check_written_back(*record, cap, what);
    auto text = ws::to_indented_finite(*record);
    const auto path = fuzz::write_temporary_file("checked.json", *text);
    auto reread = portable::read_workspace_document<T>(path, text->size() > cap ? text->size() : cap);
    fuzz::check(reread.has_value() && checks(*reread, reread->workspace_id).has_value(),
                "a checked document written back fails its checks", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool reseal = (data[0] & 2) != 0;
    if (data[0] % 2 == 0)
        read_and_check<ws::ChangeEnvelope>(rest, portable::kChangeFileCap, reseal, "change envelope",
                                           [](const ws::ChangeEnvelope& e, std::string_view workspace) {
                                               return portable::validate_change_envelope(e, workspace);
                                           });
    else
        read_and_check<ws::WorkspaceCheckpoint>(rest, portable::kCheckpointFileCap, reseal, "checkpoint",
                                                [](const ws::WorkspaceCheckpoint& c, std::string_view workspace) {
                                                    return portable::sync::verify_workspace_checkpoint(c, workspace);
                                                });
    return 0;
}
