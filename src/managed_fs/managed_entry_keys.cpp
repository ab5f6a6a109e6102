/*
 * Derives stable keys and ids by hashing labelled fields separated by zero bytes. Entry keys
 * prefer the file's identity and fall back to the locator hash, and the placement id puts the same
 * joined form into a name-based UUID.
 */
#include "managed_fs/managed_entry_keys.hpp"

#include "util/uuid.hpp"

namespace vantarel::managed_fs {
namespace {

// These words are part of the hashed bytes, so changing one changes every key made with it.
std::string_view kind_word(bool is_file) { return is_file ? "file" : "directory"; }

// The parts joined by single zero bytes.
template <class... Parts>
std::string zero_joined(std::string_view first, const Parts&... rest) {
    // The separators keep field borders visible: "ab", "c" and "a", "bc" would otherwise hash
    // alike.
    std::string out(first);
    ((out.push_back('\0'), out.append(rest)), ...);
    return out;
}

// The view borrows the digest's bytes, which must outlive it.
std::string_view digest_text(const util::Sha256Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

ManagedEntryKey derive_entry_locator_key(const util::Sha256Digest& locator_hash, bool is_file) {
    return util::sha256(zero_joined(kManagedLocatorKeyLabel, kind_word(is_file), digest_text(locator_hash)));
}

ManagedEntryKey derive_entry_identity_key(const SourceLocator& locator, bool is_file) {
    // Half an identity counts as none.
    if (locator.identity_kind.empty() || locator.identity_value.empty())
        return derive_entry_locator_key(locator.locator_hash, is_file);
    return util::sha256(
        zero_joined(kManagedIdentityKeyLabel, kind_word(is_file), locator.identity_kind, locator.identity_value));
}

Result<std::string> derive_global_world_placement_id(const std::optional<std::string_view>& workspace_id,
                                                     std::string_view source_id, std::string_view world_id) {
    const auto name_space = util::Uuid::parse(workspace_id.value_or(world_id));
    // The error tells which id served as the namespace.
    if (!name_space) return fail(workspace_id ? ErrorKind::InvalidWorkspaceMetadata : ErrorKind::CorruptData);
    return util::Uuid::new_v5(*name_space, zero_joined(kManagedBoxPlacementLabel, source_id, world_id)).to_string();
}

}  // namespace vantarel::managed_fs
