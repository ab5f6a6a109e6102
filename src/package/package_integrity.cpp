/*
 * Compares a version-5 manifest with the integrity record it carries, working from the manifest
 * alone: the resource files are not opened, only their declarations are judged. The rules run in a
 * fixed order (named methods, world document digest, file list, root digest, signature shape) and
 * the first broken one ends the check with its message. integrity_root_bytes builds the bytes
 * under the root digest, so a change to its members changes the digest a package must carry.
 */
#include "package/package_integrity.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "json/writer.hpp"
#include "package/loaded_package.hpp"
#include "package/package_errors.hpp"
#include "package/package_paths.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/unicode.hpp"

namespace vantarel::package {
namespace {

using records::package::IntegrityFileBlueprint;
using records::package::PublisherSignatureBlueprint;

std::string file_at(std::size_t index) { return "integrity.files[" + std::to_string(index) + "]"; }

// An absent publisher passes, while a present one must hold 1 to 160 bytes. Lengths count bytes,
// and the signature text is limited to the standard and URL-style Base64 characters without being
// decoded.
bool is_passive_signature(const PublisherSignatureBlueprint& s) {
    const auto signature_byte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '/' || c == '=' || c == '_';
    };
    return s.algorithm == "ed25519" && !s.key_id.empty() && s.key_id.size() <= 240 &&
           !util::contains_control_character(s.key_id) &&
           (!s.publisher || (!s.publisher->empty() && s.publisher->size() <= 160)) && !s.signature.empty() &&
           s.signature.size() <= 512 && std::all_of(s.signature.begin(), s.signature.end(), signature_byte);
}

Result<void> verify_files(const std::vector<IntegrityFileBlueprint>& files) {
    std::unordered_set<std::string> collision_keys;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const IntegrityFileBlueprint& file = files[i];
        auto normalized = normalize_relative_location(file.uri);
        if (!normalized) return package_error_like(normalized.error(), file_at(i) + ".uri is not a safe relative URI");
        // The comparison with the normalized form refuses a directory: "art/" normalizes to "art"
        // and so differs. The insert stands last because it changes the set; it finds names that
        // differ as text but meet on Windows, such as "art/A.png" and "art/a.png".
        if (*normalized != file.uri || file.size_bytes > kMaxContentFileBytes ||
            !util::is_lower_hex_digest(file.sha256) || file.media_type.empty() || file.media_type.size() > 120 ||
            !collision_keys.insert(windows_collision_key(file.uri)).second)
            return invalid_world_package_detail(file_at(i) + " has an invalid or colliding declaration");
        if (i > 0 && !(files[i - 1].uri < file.uri))
            return invalid_world_package_detail("integrity.files must be strictly sorted by uri");
        // Tested before the addition, since an unsigned sum would wrap round to a small total and
        // slip under the limit below.
        if (file.size_bytes > UINT64_MAX - total)
            return world_package_too_large_detail("integrity.files byte total overflows");
        total += file.size_bytes;
        if (total > kMaxIntegrityDeclaredBytes)
            return world_package_too_large_detail("integrity.files declares more than " +
                                                  std::to_string(kMaxIntegrityDeclaredBytes) + " expanded bytes");
    }
    return {};
}

}  // namespace

// Neither the root digest nor the signatures enter these bytes, so the digest can be stored beside
// what it covers and a signature can be added without changing it.
Expected<std::string, std::string> integrity_root_bytes(const records::package::SnapshotIntegrityBlueprint& integrity) {
    auto files = records::package::integrity_files_to_json_value(integrity.files);
    if (!files) return Unexpected(std::move(files.error()));
    const std::array<json::Member, 2> members = {{
        {"files", files->value()},
        {"worldJsonSha256", json::Value::string(integrity.world_json_sha256)},
    }};
    return json::to_canonical(json::Value::object(members));
}

Result<std::vector<IntegrityFileBlueprint>> verify_world_package_integrity(
    const records::world::WorldPackageManifest& manifest) {
    if (!manifest.integrity) return invalid_world_package_detail("formatVersion 5 requires integrity");
    const auto& integrity = *manifest.integrity;
    if (integrity.algorithm != "sha256" || integrity.canonicalization != "JCS-RFC8785")
        return invalid_world_package_detail("integrity must use sha256 and JCS-RFC8785");

    records::world::WorldPackageManifest document = manifest;
    // The record holds the digest of this document, so it is taken out of a copy before hashing;
    // left in, the digest would depend on itself. The caller's manifest keeps its record.
    document.integrity.reset();
    auto canonical = document.canonical_bytes();
    if (!canonical) return invalid_world_package_detail("world.json is not JCS-safe");
    if (util::hex_lower(util::sha256(*canonical)) != integrity.world_json_sha256)
        return invalid_world_package_detail("integrity.worldJsonSha256 does not match canonical world.json content");

    if (manifest.content_mode == records::package::PackageContentMode::WithSources && integrity.files.empty())
        return invalid_world_package_detail("a with_sources snapshot requires integrity-bound resource files");
    VANTAREL_TRY(verify_files(integrity.files));

    auto root = integrity_root_bytes(integrity);
    if (!root) return invalid_world_package_detail("integrity root is not JCS-safe");
    if (util::sha256_hex(*root) != integrity.root_digest)
        return invalid_world_package_detail("integrity.rootDigest does not bind the complete snapshot");

    // The root digest does not cover the signatures, which is why each needs its own look; an
    // empty list passes.
    for (std::size_t j = 0; j < integrity.signatures.size(); ++j)
        if (!is_passive_signature(integrity.signatures[j]))
            return invalid_world_package_detail("integrity.signatures[" + std::to_string(j) +
                                                "] is not a valid passive Ed25519 signature envelope");
    return integrity.files;
}

}  // namespace vantarel::package
