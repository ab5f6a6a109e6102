/*
 * Checks names against portable rules and turns paths below a root into ids that don't depend on
 * where the root lies. For an id, a path is split into components, encoded as UTF-16LE
 * hexadecimal, decoded again, lower-cased and joined into one byte string, which is then hashed.
 * The encoded form keeps the original case; only the identity folds it. The functions hold no
 * state and touch no disk, so equal inputs give equal ids.
 */
#include "rules/portable_paths.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "rules/canonical_text.hpp"
#include "rules/identity_labels.hpp"
#include "util/hex.hpp"
#include "util/text_case.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::rules {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

// Compares ASCII letters without regard to case and other bytes exactly, so "Local-Worlds" matches
// and "local-worlds2" fails on length.
bool is_local_worlds_name(const std::string& name) {
    constexpr std::string_view kName = "local-worlds";
    if (name.size() != kName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kName[i]) return false;
    }
    return true;
}

// The components of `path` after those of `root`; none when `path` is not `root` or below it.
std::optional<std::vector<std::string>> components_below(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == path.end() || *r != *p) return std::nullopt;
    }
    std::vector<std::string> names;
    for (; p != path.end(); ++p)
        if (!p->empty()) names.push_back(p->native());
    return names;
}

void append_u32_be(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

bool is_reserved_device_name(std::string_view name) {
    // The cut is at the first period, not the last: "nul.tar.gz" gives "nul" and is reserved, and
    // "com1 .txt" loses its space and is too. "COM10" passes, having five characters.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
    std::string upper(stem);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

Result<void> validate_portable_name_component(std::string_view name) {
    const auto refused = [] { return fail(ErrorKind::InvalidManagedName); };
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return refused();
    // Malformed bytes are replaced rather than refused here. The empty check above must come
    // first, since text.back() needs a character.
    const std::string text = util::utf8_lossy(name);
    if (text.back() == ' ' || text.back() == '.') return refused();
    constexpr std::string_view kForbidden = "\"*/:<>?\\|";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned matters: where char is signed, bytes from 0x80 up would be negative, fall below
        // 0x20 and get non-ASCII names refused.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F || kForbidden.find(static_cast<char>(byte)) != std::string_view::npos)
            return refused();
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return refused();
    }
    if (is_reserved_device_name(text)) return refused();
    return {};
}

Result<ws::PortableRelativePath> encode_workspace_relative_path(const fs::path& root, const fs::path& path) {
    const auto names = components_below(root, path);
    if (!names) return fail(ErrorKind::ManagedRootMismatch);
    // Only names every peer decodes are published: a file name such as "a\b", which Linux allows, would
    // be refused by every device that reads it.
    for (const std::string& name : *names)
        if (!util::is_valid_utf8(name) || !ws::is_plain_component(name)) return fail(ErrorKind::InvalidManagedName);
    if (names->size() > ws::kMaxRelativePathComponents) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    auto encoded = ws::encode_relative_path(*names);
    if (!encoded) return fail(ErrorKind::PortableWorkspaceLimitExceeded);  // a name past the digit cap
    return std::move(encoded).value();
}

Result<std::optional<PortableSourceIdentity>> derive_portable_source_id(std::string_view workspace_id,
                                                                        const fs::path& root, const fs::path& path) {
    using None = std::optional<PortableSourceIdentity>;
    // Tested before encoding, so a name in that folder that could not be encoded yields none
    // instead of an error. Only the first component counts: "a/local-worlds" still gets an
    // identity.
    if (const auto names = components_below(root, path);
        names && !names->empty() && is_local_worlds_name(names->front()))
        return None();
    auto encoded = encode_workspace_relative_path(root, path);
    if (!encoded) {
        if (encoded.error().kind() == ErrorKind::ManagedRootMismatch) return None();
        return Unexpected(std::move(encoded).error());
    }

    std::string name(kPortableSourceLabel);
    name.push_back('\0');
    for (const std::string& component : encoded->components) {
        const auto bytes = VANTAREL_TRY(decode_hex_bounded(component));
        if (bytes.size() % 2 != 0) return fail(ErrorKind::InvalidWorkspaceMetadata);
        const std::u16string units = util::decode_utf16le_units(util::ByteView(bytes));
        auto text = util::utf16_to_utf8(units);
        if (!text) return fail(ErrorKind::InvalidManagedName);  // a lone surrogate
        VANTAREL_TRY(validate_portable_name_component(*text));
        // Folding makes "Docs/A" and "docs/a" one source.
        const std::string folded = util::lowercase_full(*text);
        if (folded.size() > 0xFFFFFFFFu) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
        // The length, in bytes after folding, keeps component borders in the hash: without it "ab"
        // then "c" and "a" then "bc" would give the same bytes. "Docs" adds 00 00 00 04 and then
        // docs.
        append_u32_be(name, static_cast<std::uint32_t>(folded.size()));
        name += folded;
    }
    // Parsed last, so a path with no portable identity returns none even when the workspace id is
    // malformed.
    const auto name_space = util::Uuid::parse(workspace_id);
    if (!name_space) return fail(ErrorKind::InvalidWorkspaceMetadata);
    PortableSourceIdentity identity;
    identity.source_id = util::Uuid::new_v5(*name_space, std::string_view(name)).to_string();
    // The digest leaves the workspace id out: one relative path has the same key in different
    // workspaces, while source_id changes with the workspace.
    identity.relative_path_key = util::sha256(std::string_view(name));
    return None(std::move(identity));
}

Result<std::string> derive_automatic_placement_id(std::string_view workspace_id, std::string_view portable_source_id) {
    const auto name_space = util::Uuid::parse(workspace_id);
    if (!name_space) return fail(ErrorKind::InvalidWorkspaceMetadata);
    std::string name(kAutomaticPlacementLabel);
    name.push_back('\0');
    // The id goes in unparsed, so upper-case and lower-case spellings of one UUID give different
    // placements.
    name += portable_source_id;
    return util::Uuid::new_v5(*name_space, std::string_view(name)).to_string();
}

}  // namespace vantarel::rules
