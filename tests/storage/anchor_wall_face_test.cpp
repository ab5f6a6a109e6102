// Whether the face a box is being mounted on can take it: the face must be a wall face of the line
// (offset 0) and no poster of any kind may occupy it; what happens at other offsets does not matter.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "storage/posters/posters.hpp"

namespace vantarel::storage {
namespace {

TEST(AnchorWallFace, FreeExactlyWhenTheAimedFaceExistsAndNoPosterHoldsIt) {
    using Line = std::unordered_map<std::int32_t, std::string>;
    using Taken = std::unordered_map<std::string, std::string>;
    struct Case {
        const char* name;
        Line line;
        Taken taken;
        bool free;
    };
    const std::vector<Case> cases = {
        {"no face at all", {}, {}, false},
        {"no face at the aimed cell, only beside it", {{-1, "w-1"}, {1, "w1"}}, {}, false},
        {"no face at the aimed cell, whatever is taken", {{1, "w1"}}, {{"w1", "normal"}}, false},
        {"nothing taken", {{0, "w0"}}, {}, true},
        {"taken beside, not at the aimed cell",
         {{-1, "w-1"}, {0, "w0"}, {1, "w1"}},
         {{"w-1", "source"}, {"w1", "normal"}},
         true},
        {"aimed face under a poster", {{0, "w0"}}, {{"w0", "normal"}}, false},
        {"aimed face under a mounted box", {{0, "w0"}, {1, "w1"}}, {{"w0", "source"}}, false},
        {"ids compared as exact text",
         {{0, "room:boundary:north:3"}},
         {{"room:boundary:north:30", "normal"}, {"ROOM:boundary:north:3", "normal"}},
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(anchor_wall_face_is_free(c.line, c.taken), c.free) << c.name;
}

}  // namespace
}  // namespace vantarel::storage
