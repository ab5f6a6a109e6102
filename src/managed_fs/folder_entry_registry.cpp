/*
 * Hands out random identifiers for the folders and files of a box and later turns them back into
 * paths. Three maps under one mutex describe the same entries: by identifier, by (box, path,
 * kind), and by registration count for age. Registering writes all three, while forgetting goes
 * through one helper that takes an entry out of them together. A rename changes paths in place and
 * then rebuilds the reverse map, because its keys contain those paths.
 */
#include "managed_fs/folder_entry_registry.hpp"

#include <cstdlib>

#include "util/uuid.hpp"

namespace vantarel::managed_fs {

namespace {

// The system generator does not fail on a working kernel; an identifier that might repeat would be
// worse than stopping.
std::string new_entry_id() {
    auto id = util::Uuid::new_v4();
    if (!id) std::abort();
    return id->to_string();
}

// Under the lock: forgets one identifier in every map.
void forget(FolderEntryRegistry& registry, std::unordered_map<std::string, FolderEntry>::iterator entry) {
    // After a rebase two identifiers can share one key while the map holds the newer. Comparing
    // the identifier keeps the newer one's mapping when the older is forgotten.
    const auto named =
        registry.identifiers.find(std::make_tuple(entry->second.box_id, entry->second.path, entry->second.kind));
    if (named != registry.identifiers.end() && named->second == entry->first) registry.identifiers.erase(named);
    registry.by_age.erase(entry->second.registered);
    // Erased last, since the two erasures above still read the key and the count through this
    // iterator.
    registry.entries.erase(entry);
}

}  // namespace

std::optional<std::filesystem::path> path_relative_below(const std::filesystem::path& path,
                                                         const std::filesystem::path& base) {
    // Empty components are skipped on both sides, so "/a/b/c" below "/a/b/" gives "c". Nothing is
    // normalized: ".." is compared as an ordinary component.
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b) {
        if (b->empty()) continue;  // a trailing separator
        while (p != path.end() && p->empty()) ++p;
        if (p == path.end() || *p != *b) return std::nullopt;
        ++p;
    }
    std::filesystem::path rest;
    for (; p != path.end(); ++p) {
        if (!p->empty()) rest /= *p;
    }
    return rest;
}

std::string register_folder_entry(FolderEntryRegistry& registry, std::string_view box_id, FolderEntryKind kind,
                                  const std::filesystem::path& path) {
    std::lock_guard lock(registry.mutex);
    // The count rises on every call and is never reset, so keys in by_age cannot collide and the
    // smallest is the oldest.
    const std::uint64_t now = ++registry.registrations;
    auto key = std::make_tuple(std::string(box_id), path, kind);
    if (const auto found = registry.identifiers.find(key); found != registry.identifiers.end()) {
        FolderEntry& entry = registry.entries.at(found->second);
        // The count is the key in by_age, so renewing an entry means removing the old key and
        // adding the new one.
        registry.by_age.erase(entry.registered);
        entry.registered = now;
        registry.by_age.emplace(now, found->second);
        return found->second;
    }
    std::string id = new_entry_id();
    while (registry.entries.contains(id)) id = new_entry_id();
    registry.entries.emplace(id, FolderEntry{std::string(box_id), path, kind, now});
    registry.identifiers.emplace(std::move(key), id);
    registry.by_age.emplace(now, id);
    // With 16384 entries held, one more makes 16385 and the lowest count goes. The new entry has
    // the highest count, so it survives.
    while (registry.entries.size() > kFolderEntryBound)
        forget(registry, registry.entries.find(registry.by_age.begin()->second));
    return id;
}

Result<FolderEntry> resolve_folder_entry(FolderEntryRegistry& registry, std::string_view box_id,
                                         std::string_view entry_id, FolderEntryKind expected) {
    std::lock_guard lock(registry.mutex);
    const auto found = registry.entries.find(std::string(entry_id));
    if (found == registry.entries.end()) return Unexpected(CoreError(ErrorKind::EntryMissing));
    if (found->second.box_id != box_id || found->second.kind != expected)
        return Unexpected(CoreError(ErrorKind::InvalidEntry));
    // The entry is copied while the lock is held; a later rebase or removal does not alter what
    // the caller got.
    return found->second;
}

void clear_folder_entry_registry(FolderEntryRegistry& registry) {
    std::lock_guard lock(registry.mutex);
    registry.entries.clear();
    registry.identifiers.clear();
    registry.by_age.clear();
}

void forget_folder_entries_of_box(FolderEntryRegistry& registry, std::string_view box_id) {
    std::lock_guard lock(registry.mutex);
    for (auto entry = registry.entries.begin(); entry != registry.entries.end();) {
        // Taken before the erasure, which invalidates only the iterator of the erased element.
        auto next = std::next(entry);
        if (entry->second.box_id == box_id) forget(registry, entry);
        entry = next;
    }
}

void rebase_folder_entries(FolderEntryRegistry& registry, const std::filesystem::path& old_path,
                           const std::filesystem::path& new_path) {
    std::lock_guard lock(registry.mutex);
    for (auto& [id, entry] : registry.entries) {
        if (auto rest = path_relative_below(entry.path, old_path)) {
            // Appending an empty path would add a trailing separator, and "/x/" is a different key
            // from "/x".
            entry.path = rest->empty() ? new_path : new_path / *rest;
        }
    }
    // Two identifiers may now name one (box, path, kind): both stay valid, and the newer is handed out.
    registry.identifiers.clear();
    // Walks from newest to oldest. emplace keeps the first value for a key, so the newer of two
    // identifiers wins.
    for (auto age = registry.by_age.rbegin(); age != registry.by_age.rend(); ++age) {
        const FolderEntry& entry = registry.entries.at(age->second);
        registry.identifiers.emplace(std::make_tuple(entry.box_id, entry.path, entry.kind), age->second);
    }
}

}  // namespace vantarel::managed_fs
