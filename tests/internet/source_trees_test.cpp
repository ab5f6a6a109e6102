// Forgetting the source trees that a new set of chunks no longer shows.

#include <gtest/gtest.h>

#include "internet/source_trees.hpp"

namespace vantarel::internet {
namespace {

using records::world::WorldPackageManifest;

// Adds an entry and, given a parent, appends the id to that parent's list. The parent is not
// looked up, so trees can be built in any order.
void add(InternetWorldSession& s, const std::string& id, std::optional<std::string> parent = {}) {
    InternetSessionEntry e;
    e.id = id;
    s.entries[id] = e;
    if (parent) s.children[*parent].push_back(id);
}

// Makes a manifest with nothing but objects, each pair giving an object's key and the key of its
// source.
WorldPackageManifest content(std::vector<std::pair<std::string, std::string>> objects) {
    WorldPackageManifest m;
    for (auto& [key, source] : objects) {
        records::world::SourceObjectBlueprint o;
        o.key = key;
        o.source_key = source;
        m.world.objects.push_back(o);
    }
    return m;
}

// Source A has a small tree; source C has a deeper one whose lists lead back to its root and to an
// id without an entry, so a walk must remember where it has been and bear a missing entry.
// poster-asset hangs under no root.
struct SourceTreeFixture {
    InternetWorldSession session;
    SourceTreeFixture() {
        add(session, "a-root");
        add(session, "a-file", "a-root");
        add(session, "c-root");
        add(session, "c-sub", "c-root");
        add(session, "c-file", "c-sub");
        session.children["c-sub"].push_back("c-root");   // a list naming an ancestor
        session.children["c-sub"].push_back("c-ghost");  // a child without an entry
        add(session, "poster-asset");
        session.source_roots = {{"A", "a-root"}, {"C", "c-root"}};
        session.object_roots = {{"o1", "a-root"}, {"o2", "a-root"}, {"o3", "c-root"}};
    }
};

// o1 keeps tree A. o2 points to the same tree but is gone from the content, so its object root
// goes while the tree stays. o4 names a source B without a root, and none is made for it.
TEST(SourceTrees, UnreferencedTreesGoAndReferencedOnesKeepTheirEntries) {
    SourceTreeFixture f;
    prune_session_source_trees(content({{"o1", "A"}, {"o4", "B"}}), f.session);
    EXPECT_EQ(f.session.source_roots, (std::unordered_map<std::string, std::string>{{"A", "a-root"}}));
    EXPECT_EQ(f.session.object_roots, (std::unordered_map<std::string, std::string>{{"o1", "a-root"}}));
    for (const char* kept : {"a-root", "a-file", "poster-asset"}) EXPECT_TRUE(f.session.entries.contains(kept)) << kept;
    for (const char* gone : {"c-root", "c-sub", "c-file"}) EXPECT_FALSE(f.session.entries.contains(gone)) << gone;
    EXPECT_FALSE(f.session.children.contains("c-root"));
    EXPECT_FALSE(f.session.children.contains("c-sub"));
    EXPECT_TRUE(f.session.children.contains("a-root"));
}

TEST(SourceTrees, ContentWithoutObjectsLeavesOnlyEntriesOutsideTheTrees) {
    SourceTreeFixture f;
    // With no source referenced, both A and C are collected; the prune below starts from the same
    // session.
    EXPECT_EQ(collect_unreferenced_source_roots(f.session.source_roots, {}).size(), 2u);
    prune_session_source_trees(content({}), f.session);
    EXPECT_TRUE(f.session.source_roots.empty());
    EXPECT_TRUE(f.session.object_roots.empty());
    EXPECT_TRUE(f.session.children.empty());
    // Of the six entries made by the fixture, the five that belong to trees are gone.
    EXPECT_EQ(f.session.entries.size(), 1u);
    EXPECT_TRUE(f.session.entries.contains("poster-asset"));
}

}  // namespace
}  // namespace vantarel::internet
