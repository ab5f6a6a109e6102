// get_source_relations through the dispatcher: nearest containing folders among the requested boxes.

#include <gtest/gtest.h>

#include <filesystem>

#include "startup_test_fixture.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

// Checks which of the requested boxes are reported as parent and child, judged by where their
// folders and files lie on disk. Each test lays out a small tree, registers boxes for parts of it
// and passes their ids to relations, which returns the raw answer. sorted_pairs builds the
// expected text from the same ids, so a comparison covers both the pairs and their order.
class RelationsTest : public StartupCommandTest {
protected:
    static std::string ids(const std::vector<std::string>& boxes) {
        std::string out = "{\"referenceIds\":[";
        for (std::size_t i = 0; i < boxes.size(); ++i) out += (i ? ",\"" : "\"") + boxes[i] + "\"";
        return out + "]}";
    }
    std::string relations(const std::vector<std::string>& boxes) {
        return answer_text("get_source_relations", ids(boxes));
    }
    static std::string pair(const std::string& parent, const std::string& child) {
        return "{\"parentId\":\"" + parent + "\",\"childId\":\"" + child + "\"}";
    }
    // Pairs are expected in order of parent id and then child id. The ids are known only when the
    // test runs, so the expected list has to be sorted here.
    static std::string sorted_pairs(std::vector<std::pair<std::string, std::string>> pairs) {
        std::sort(pairs.begin(), pairs.end());
        std::string out = "[";
        // out starts as a lone bracket, so a size above 1 means a pair is already there and a
        // comma is needed.
        for (const auto& [parent, child] : pairs) out += (out.size() > 1 ? "," : "") + pair(parent, child);
        return out + "]";
    }
};

TEST_F(RelationsTest, OnlyTheNearestContainingFolderCounts) {
    const fs::path d = outside() / "D";
    write_file(d / "P" / "A.txt", 1);
    const std::string f = box_for(d, false);
    const std::string p = box_for(d / "P", false);
    const std::string a = box_for(d / "P" / "A.txt", true);
    // D holds P and P holds A.txt, so the pairs are D to P and P to A.txt. D to A.txt is left out
    // because P is nearer. The request order differs from the nesting, which shows that it does
    // not matter here.
    EXPECT_EQ(relations({a, f, p}), sorted_pairs({{f, p}, {p, a}}));
}

TEST_F(RelationsTest, BoxesOfOneFolderDoNotRelateAndTheLaterOneIsTheParent) {
    const fs::path d = outside() / "Shared";
    write_file(d / "inner.txt", 1);
    const std::string first = box_for(d, false);
    const std::string second = box_for(d, false);  // another box of the same source
    const std::string child = box_for(d / "inner.txt", true);
    // Both boxes stand for the same folder, so only the one later in the request becomes the
    // parent. Swapping the two in the next call swaps the parent.
    EXPECT_EQ(relations({first, second, child}), sorted_pairs({{second, child}}));
    EXPECT_EQ(relations({second, first, child}), sorted_pairs({{first, child}}));
}

TEST_F(RelationsTest, FileBoxIsNeverAParent) {
    write_file(outside() / "top" / "file.txt", 1);
    const std::string top = box_for(outside() / "top", false);
    const std::string file = box_for(outside() / "top" / "file.txt", true);
    EXPECT_EQ(relations({file}), "[]");
    EXPECT_EQ(relations({file, top}), sorted_pairs({{top, file}}));
}

TEST_F(RelationsTest, UnlocatableSourcesAreLeftOutWithoutError) {
    const fs::path d = outside() / "Parent";
    write_file(d / "kept.txt", 1);
    write_file(d / "gone.txt", 1);
    write_file(d / "Recreated" / "x", 1);
    write_file(d / "kind.txt", 1);
    const std::string parent = box_for(d, false);
    const std::string kept = box_for(d / "kept.txt", true);
    const std::string gone = box_for(d / "gone.txt", true);
    const std::string recreated = box_for(d / "Recreated", false);
    const std::string kind = box_for(d / "kind.txt", true);
    fs::remove(d / "gone.txt");
    // Deleted, and another folder put under the same name: another item now.
    fs::create_directory(outside() / "Replacement");
    // The replacement was created while the old folder still existed, so the file system could not
    // give it the old folder's identity.
    fs::remove_all(d / "Recreated");
    fs::rename(outside() / "Replacement", d / "Recreated");
    fs::remove(d / "kind.txt");
    // The box was registered for a file, and a folder now has that name, so the kind no longer
    // matches.
    fs::create_directory(d / "kind.txt");
    // The same status is set on every row, so the count at the end would show any row that the
    // command changed.
    exec("UPDATE folder_sources SET status = 'available'");

    EXPECT_EQ(relations({parent, kept, gone, recreated, kind, "0190a1b2-0000-7000-8000-00000000dead"}),
              sorted_pairs({{parent, kept}}));
    // Only reads: nothing was recorded.
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE status <> 'available'"), "0");
}

TEST_F(RelationsTest, SelectionLimitsAndRepeats) {
    EXPECT_EQ(relations({}), "[]");
    write_file(outside() / "S" / "c.txt", 1);
    const std::string folder = box_for(outside() / "S", false);
    const std::string child = box_for(outside() / "S" / "c.txt", true);
    EXPECT_EQ(relations({child, folder, child, folder}), sorted_pairs({{folder, child}}));

    // Repeats count toward the limit: 512 entries with two different ids are accepted, and one
    // more repeat, the 513th entry, is refused.
    std::vector<std::string> many(512, folder);
    many.back() = child;
    EXPECT_EQ(relations(many), sorted_pairs({{folder, child}}));
    many.push_back(folder);
    EXPECT_EQ(refusal("get_source_relations", ids(many)), kInvalidRelationSelection);
}

TEST_F(RelationsTest, BoxesOfTwoWorldsAreRefused) {
    const std::string other = add_world("0190a1b2-0000-7000-8000-0000000000ff", 5);
    write_file(outside() / "W" / "c.txt", 1);
    const std::string here = box_for(outside() / "W", false);
    const std::string there = box_for(outside() / "W" / "c.txt", true, false, other);
    EXPECT_EQ(refusal("get_source_relations", ids({here, there})), kInvalidRelationSelection);
    // A box that no longer exists names no world.
    EXPECT_EQ(relations({"0190a1b2-0000-7000-8000-00000000dead", there}), "[]");
}

TEST_F(RelationsTest, UnknownStoredKindIsDamage) {
    const std::string folder = box_for(outside(), false);
    // The checks are switched off just for this update, since they would otherwise keep the
    // unknown kind out of the table.
    exec("PRAGMA ignore_check_constraints = ON");
    exec("UPDATE folder_sources SET source_kind = 'socket'");
    exec("PRAGMA ignore_check_constraints = OFF");
    EXPECT_EQ(refusal("get_source_relations", ids({folder})), kCorruptData);
}

}  // namespace
}  // namespace vantarel::testing
