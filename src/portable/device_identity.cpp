#include "portable/device_identity.hpp"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/durable_files.hpp"
#include "platform/host_name.hpp"
#include "portable/folder_steps.hpp"
#include "portable/new_ids.hpp"
#include "portable/record_times.hpp"
#include "rules/canonical_text.hpp"

#include "portable/workspace_documents.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

// The build's platform names at the head of the fingerprint; fixed lengths of 7 and 6 bytes.
constexpr std::string_view kFingerprintOsName = "linuxos";
#if defined(__aarch64__)
constexpr std::string_view kFingerprintArchName = "arm_64";
#else
constexpr std::string_view kFingerprintArchName = "x86_64";
#endif
static_assert(kFingerprintOsName.size() == 7 && kFingerprintArchName.size() == 6);

constexpr int kClaimAttempts = 4;

Result<void> write_device_record_file(const fs::path& file, const ws::DeviceRecord& record) {
    return replace_document_file(file, record, kSmallDocumentCap);
}

Result<ws::DeviceRecord> mint_device_record() {
    ws::DeviceRecord record;
    record.format = std::string(ws::kDeviceRecordFormat);
    record.device_id = VANTAREL_TRY(new_v4_text());
    record.created_at = now_text();
    record.installation_id = VANTAREL_TRY(new_v4_text());
    record.host_fingerprint = compute_host_fingerprint();
    return record;
}

LocalDeviceIdentity identity_of(const ws::DeviceRecord& record) {
    return LocalDeviceIdentity{record.device_id, record.installation_id.value_or(std::string())};
}

}  // namespace

std::string compute_host_fingerprint(const platform::EnvironmentLookup& env,
                                     const std::function<std::optional<std::string>()>& host_name) {
    std::string input(kFingerprintOsName);
    input.push_back('\0');
    input += kFingerprintArchName;
    if (auto computer = env("COMPUTERNAME")) {
        input.push_back('\0');
        input += util::utf8_lossy(*computer);
    }
    std::optional<std::string> host = env("HOSTNAME");
    if (!host) host = host_name();
    if (host) {
        input.push_back('\0');
        input += util::utf8_lossy(*host);
    }
    return "sha256:" + util::sha256_hex(std::string_view(input));
}

std::string compute_host_fingerprint() {
    return compute_host_fingerprint(platform::process_environment(), platform::kernel_host_name);
}

fs::path device_claim_path(const fs::path& root, std::string_view device_id) {
    return device_state_dir(root, device_id) / std::string(kClaimFileName);
}

Result<LocalDeviceIdentity> load_or_create_local_device(const fs::path& local_data_dir) {
    const std::string fingerprint = compute_host_fingerprint();
    const fs::path file = local_data_dir / std::string(kDeviceFileName);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        ws::DeviceRecord record = VANTAREL_TRY(mint_device_record());
        VANTAREL_TRY(write_device_record_file(file, record));
        return identity_of(record);
    }
    ws::DeviceRecord record = VANTAREL_TRY(read_workspace_document<ws::DeviceRecord>(file, kSmallDocumentCap));
    if (record.format != ws::kDeviceRecordFormat || !is_rfc3339(record.created_at)) return fail(ErrorKind::CorruptData);
    VANTAREL_TRY(rules::require_canonical_uuid(record.device_id));
    if (record.installation_id) VANTAREL_TRY(rules::require_canonical_uuid(*record.installation_id));

    if (!record.host_fingerprint) {
        // Written by a version without fingerprints: same device, but its installation is not known.
        record.installation_id = VANTAREL_TRY(new_v4_text());
        record.host_fingerprint = fingerprint;
    } else if (*record.host_fingerprint != fingerprint) {
        // Carried over from another computer (or the computer was renamed): a new identity of its own.
        record = VANTAREL_TRY(mint_device_record());
        record.host_fingerprint = fingerprint;
    } else if (!record.installation_id) {
        record.installation_id = VANTAREL_TRY(new_v4_text());
    } else {
        return identity_of(record);
    }
    VANTAREL_TRY(write_device_record_file(file, record));
    return identity_of(record);
}

Result<void> validate_device_claim(const ws::WorkspaceDeviceClaim& claim, std::string_view workspace_id,
                                   std::string_view device_id) {
    if (claim.format != ws::kWorkspaceDeviceClaimFormat || claim.format_version != 1 ||
        claim.workspace_id != workspace_id || claim.device_id != device_id || !is_rfc3339(claim.created_at))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(rules::require_canonical_uuid(claim.device_id));
    VANTAREL_TRY(rules::require_canonical_uuid(claim.installation_id));
    return {};
}

Result<ws::WorkspaceDeviceClaim> read_device_claim(const fs::path& path) {
    using namespace std::chrono_literals;
    constexpr std::chrono::milliseconds kWaits[] = {0ms, 10ms, 30ms};
    Result<ws::WorkspaceDeviceClaim> last = fail(ErrorKind::InvalidWorkspaceMetadata);
    for (const auto wait : kWaits) {
        if (wait.count() > 0) std::this_thread::sleep_for(wait);
        last = read_workspace_document<ws::WorkspaceDeviceClaim>(path, kSmallDocumentCap);
        if (last) return last;
    }
    return last;
}

Result<void> claim_workspace_device(const fs::path& local_data_dir, const fs::path& root,
                                    const ws::WorkspaceManifest& manifest, LocalDeviceIdentity& identity) {
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        VANTAREL_TRY(prepare_workspace_metadata_layout(root, identity.device_id));
        const fs::path claim_file = device_claim_path(root, identity.device_id);
        if (!metadata_readable(claim_file)) {
            ws::WorkspaceDeviceClaim claim;
            claim.format = std::string(ws::kWorkspaceDeviceClaimFormat);
            claim.format_version = 1;
            claim.workspace_id = manifest.workspace_id;
            claim.device_id = identity.device_id;
            claim.installation_id = identity.installation_id;
            claim.created_at = now_text();
            auto text = ws::to_indented_finite(claim);
            if (!text || text->size() > kSmallDocumentCap) return fail(ErrorKind::CorruptData);
            // Staged and moved into place without replacing, so that a claim is never seen half written
            // (a torn claim would hold the id for nobody); losing the race means reading the winner's.
            auto created = platform::create_file_durably(claim_file, *text, kDocumentMode);
            if (!created) {
                if (created.error().kind() == IoKind::AlreadyExists) continue;
                return Unexpected(CoreError::io(std::move(created).error()));
            }
            const ws::WorkspaceDeviceClaim stored = VANTAREL_TRY(read_device_claim(claim_file));
            VANTAREL_TRY(validate_device_claim(stored, manifest.workspace_id, identity.device_id));
            if (stored.installation_id != identity.installation_id) return fail(ErrorKind::InvalidWorkspaceMetadata);
            return {};
        }
        const ws::WorkspaceDeviceClaim claim = VANTAREL_TRY(read_device_claim(claim_file));
        VANTAREL_TRY(validate_device_claim(claim, manifest.workspace_id, identity.device_id));
        if (claim.installation_id == identity.installation_id) return {};

        // Another installation holds this id here: take a fresh identity and claim that instead.
        ws::DeviceRecord record = VANTAREL_TRY(mint_device_record());
        VANTAREL_TRY(write_device_record_file(local_data_dir / std::string(kDeviceFileName), record));
        identity = identity_of(record);
    }
    return fail(ErrorKind::InvalidWorkspaceMetadata);
}

}  // namespace vantarel::portable
