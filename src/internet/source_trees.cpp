/*
 * Drops the source trees and object roots that the given manifest no longer uses. Unreferenced
 * roots are first copied out of the table, then each tree is walked with an explicit stack that
 * erases child lists and entries on the way. Object roots are filtered last, by object key.
 */
#include "internet/source_trees.hpp"

namespace vantarel::internet {

// Returning copies lets the caller erase from source_roots while it loops over the result.
std::vector<std::pair<std::string, std::string>> collect_unreferenced_source_roots(
    const std::unordered_map<std::string, std::string>& source_roots,
    const std::set<std::string, std::less<>>& referenced) {
    std::vector<std::pair<std::string, std::string>> unreferenced;
    for (const auto& [key, root] : source_roots)
        if (!referenced.contains(key)) unreferenced.emplace_back(key, root);
    return unreferenced;
}

void prune_session_source_trees(const records::world::WorldPackageManifest& content, SessionContentTables& session) {
    std::set<std::string, std::less<>> source_keys, object_keys;
    for (const auto& object : content.world.objects) {
        source_keys.insert(object.source_key);
        object_keys.insert(object.key);
    }
    for (const auto& [key, root] : collect_unreferenced_source_roots(session.source_roots, source_keys)) {
        session.source_roots.erase(key);
        // Each folder's child list goes when the folder is first taken, so a list naming an ancestor
        // cannot make the walk go round.
        std::vector<std::string> stack{root};
        while (!stack.empty()) {
            const std::string id = std::move(stack.back());
            stack.pop_back();
            if (const auto children = session.children.find(id); children != session.children.end()) {
                // The list is moved out first because erasing the map item destroys it.
                std::vector<std::string> listed = std::move(children->second);
                session.children.erase(children);
                stack.insert(stack.end(), listed.begin(), listed.end());
            }
            session.entries.erase(id);
        }
    }
    // An object that is gone loses its root even when its tree stays because another object uses
    // the same source.
    std::erase_if(session.object_roots, [&](const auto& item) { return !object_keys.contains(item.first); });
}

}  // namespace vantarel::internet
