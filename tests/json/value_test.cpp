// The value tree: value forms, arena, documents, deep copies, structural equality.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "json/parse.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace vantarel::json {
namespace {

// Small and trivially copyable: copying a Value copies a handle, not the strings, elements or
// members behind it. A copy that must outlive the arena has to go through import or clone.
static_assert(sizeof(Value) == 16);
static_assert(std::is_trivially_copyable_v<Value>);

TEST(Value, Scalars) {
    EXPECT_TRUE(Value().is_null());
    EXPECT_TRUE(Value::null().is_null());
    EXPECT_TRUE(Value::boolean(true).as_bool());
    EXPECT_FALSE(Value::boolean(false).as_bool());
    EXPECT_EQ(Value::uinteger(UINT64_MAX).as_uint(), UINT64_MAX);
    EXPECT_EQ(Value::neg_integer(INT64_MIN).as_neg_int(), INT64_MIN);
    // integer picks the kind by sign: 5 and 0 become UInt, -5 becomes NegInt. Zero thus gets one
    // integer kind here, which matters because equal tells kinds apart.
    EXPECT_EQ(Value::integer(5).kind(), Kind::UInt);
    EXPECT_EQ(Value::integer(0).kind(), Kind::UInt);
    EXPECT_EQ(Value::integer(-5).kind(), Kind::NegInt);
    EXPECT_EQ(Value::floating(1.5).as_float(), 1.5);
    EXPECT_TRUE(Value::floating(1.5).is_number());
    EXPECT_FALSE(Value::floating(1.5).is_integer());
    EXPECT_TRUE(Value::uinteger(1).is_integer());
    EXPECT_TRUE(Value::neg_integer(-1).is_integer());
}

TEST(Value, ToF64) {
    // 2^64 - 1 has no exact double and rounds up to 2^64; 2^53 + 1 lies midway between two doubles
    // and rounds to the even one, 2^53.
    EXPECT_EQ(Value::uinteger(UINT64_MAX).to_f64(), 18446744073709551616.0);
    EXPECT_EQ(Value::uinteger(9007199254740993ULL).to_f64(), 9007199254740992.0);
    EXPECT_EQ(Value::neg_integer(-3).to_f64(), -3.0);
    EXPECT_EQ(Value::floating(2.5).to_f64(), 2.5);
}

TEST(Value, ViewsOfOtherKindsAreEmpty) {
    // Asking for the wrong kind gives an empty view or a null pointer rather than a failure, so
    // callers may look first and check afterwards.
    const Value n = Value::uinteger(3);
    EXPECT_TRUE(n.as_string().empty());
    EXPECT_TRUE(n.as_array().empty());
    EXPECT_TRUE(n.as_object().empty());
    EXPECT_EQ(n.find("a"), nullptr);
}

TEST(Value, FindUsesSortedMembers) {
    auto d = parse("{\"c\":3,\"a\":1,\"b\":2,\"aa\":4}");
    ASSERT_TRUE(d);
    const Value& root = d->root();
    EXPECT_EQ(root.size(), 4u);
    ASSERT_NE(root.find("a"), nullptr);
    EXPECT_EQ(root.find("a")->as_uint(), 1u);
    EXPECT_EQ(root.find("aa")->as_uint(), 4u);
    EXPECT_EQ(root.find("c")->as_uint(), 3u);
    EXPECT_EQ(root.find("d"), nullptr);
    EXPECT_EQ(root.find(""), nullptr);
    EXPECT_EQ(root.as_object()[0].name, "a");
    EXPECT_EQ(root.as_object()[1].name, "aa");
}

TEST(Arena, AlignmentAndLargeBlocks) {
    Arena arena;
    for (int i = 0; i < 1000; ++i) {
        // Three bytes without alignment push the next free address off a multiple of 8, so the
        // following request has to be padded.
        void* a = arena.allocate(3, 1);
        void* b = arena.allocate(16, 8);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
        EXPECT_NE(a, b);
    }
    void* big = arena.allocate(10 << 20, 16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 16, 0u);
    std::memset(big, 1, 10 << 20);
    EXPECT_EQ(arena.copy("hello"), "hello");
    EXPECT_TRUE(arena.copy("").empty());
}

// A document's arena moves with it: what it handed out stays where it is, and the arena moved from
// starts afresh instead of writing into blocks it gave away.
TEST(Arena, MovesKeepValuesAndLeaveTheSourceEmpty) {
    Document doc;
    doc.arena().reserve(64);
    const std::string_view first = doc.arena().copy("first block");
    std::vector<std::string_view> later;
    // 200 texts of 38 bytes make 7600, far more than the 64 reserved, so views into several blocks
    // must survive the move.
    for (int i = 0; i < 200; ++i) later.push_back(doc.arena().copy("a text that fills more blocks than one"));
    doc.set_root(Value::string(first));

    Document moved = std::move(doc);
    EXPECT_EQ(moved.root().as_string(), "first block");
    EXPECT_EQ(later.back(), "a text that fills more blocks than one");

    // Both copies are made before either is checked. The texts have equal length and differ in
    // every byte, so if the two arenas still shared a block, the later copy would show in the
    // earlier one.
    const std::string_view fresh = doc.arena().copy("fresh");  // NOLINT(bugprone-use-after-move)
    const std::string_view next = moved.arena().copy("NEXT!");
    EXPECT_EQ(fresh, "fresh");
    EXPECT_EQ(next, "NEXT!");
    EXPECT_EQ(first, "first block");
    for (const std::string_view text : later) EXPECT_EQ(text, "a text that fills more blocks than one");

    Document assigned;
    // Gives the target a block of its own, which the move assignment has to drop without touching
    // those it takes over.
    assigned.arena().copy("to be released");
    assigned = std::move(moved);
    EXPECT_EQ(assigned.root().as_string(), "first block");
    EXPECT_EQ(later.front(), "a text that fills more blocks than one");
}

TEST(Document, BuildImportCloneEqual) {
    Document doc;
    Arena& a = doc.arena();
    Value* elements = a.allocate_array<Value>(3);
    elements[0] = Value::string(a.copy("x"));
    elements[1] = Value::floating(-0.0);
    elements[2] = Value::uinteger(7);
    Member* members = a.allocate_array<Member>(2);
    // Members are entered in name order by hand, since find relies on sorted members and is used
    // on this object below.
    members[0] = Member{a.copy("a"), Value::array(std::span<const Value>(elements, 3))};
    members[1] = Member{a.copy("b"), Value::boolean(true)};
    doc.set_root(Value::object(std::span<const Member>(members, 2)));
    EXPECT_EQ(to_compact(doc.root()), "{\"a\":[\"x\",-0.0,7],\"b\":true}");

    Document copy = doc.clone();
    EXPECT_TRUE(equal(copy.root(), doc.root()));
    EXPECT_NE(copy.root().as_object().data(), doc.root().as_object().data());
    EXPECT_NE(copy.root().find("a")->as_array()[0].as_string().data(),
              doc.root().find("a")->as_array()[0].as_string().data());

    Document other;
    const Value imported = other.import(doc.root());
    // Done before the imported value is written out: had import kept a pointer into doc, the text
    // below would be read from released memory.
    doc = Document();  // the original arena is gone
    other.set_root(imported);
    EXPECT_EQ(to_compact(other.root()), "{\"a\":[\"x\",-0.0,7],\"b\":true}");
}

TEST(Equal, KindsAndValues) {
    // Returns the Document by value. The temporary lives until the end of the full expression, so
    // the root it hands to equal stays valid during the call.
    auto p = [](std::string_view t) { return std::move(*parse(t)); };
    EXPECT_TRUE(equal(p("{\"a\":[1,2],\"b\":null}").root(), p("{\"b\":null,\"a\":[1,2]}").root()));
    EXPECT_FALSE(equal(p("1").root(), p("1.0").root()));
    // Neither this nor the NaN case below follows ==, which takes 0.0 and -0.0 as the same and NaN
    // as unlike itself.
    EXPECT_FALSE(equal(p("0.0").root(), p("-0.0").root()));
    EXPECT_FALSE(equal(p("[1]").root(), p("[1,2]").root()));
    EXPECT_FALSE(equal(p("{\"a\":1}").root(), p("{\"b\":1}").root()));
    EXPECT_FALSE(equal(p("\"a\"").root(), p("\"b\"").root()));
    EXPECT_TRUE(equal(p("-5").root(), p("-5").root()));
    EXPECT_TRUE(equal(Value::floating(NAN), Value::floating(NAN)));
}

TEST(Tree, CopiesAreDeep) {
    Tree t;
    EXPECT_TRUE(t.value().is_null());
    {
        auto d = parse("{\"k\":[\"v\",{\"n\":1}]}");
        ASSERT_TRUE(d);
        // The tree takes the document over, so it still holds its value when d goes out of scope.
        t = Tree(std::move(*d));
    }
    Tree copy = t;
    EXPECT_TRUE(copy == t);
    EXPECT_NE(copy.value().as_object().data(), t.value().as_object().data());
    Tree moved = std::move(copy);
    EXPECT_EQ(to_compact(moved.value()), "{\"k\":[\"v\",{\"n\":1}]}");
    const Tree from = Tree::from(moved.value().find("k")->as_array()[1]);
    EXPECT_EQ(to_compact(from.value()), "{\"n\":1}");
    Tree assigned;
    assigned = from;
    EXPECT_TRUE(assigned == from);
}

}  // namespace
}  // namespace vantarel::json
