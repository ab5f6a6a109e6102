// Later chunks of an open internet world through `load_internet_world_chunks`: the request rules, the
// trees of sources that stay keep their entries while those of unloaded boxes go, the return portal
// stays put, a failed load changes nothing, and a session opened from a package archive cuts its views
// from the world it keeps.

#include <fstream>
#include <functional>

#include "internet_world_load_support.hpp"

namespace vantarel::testing {
namespace {

namespace archives = package::testing::archives;
using namespace std::chrono_literals;

// Opens a world with three content files before each test and remembers its session id, its return
// portal and the cell of that portal. The tests then ask for chunks of the open session.
class InternetChunkLoad : public InternetLoadTest {
protected:
    InternetChunkLoad() {
        std::map<std::string, std::string> files;
        for (int i = 0; i < 3; ++i) files["content/" + std::to_string(i) + ".txt"] = world.files[i];
        publish("/c/", world.manifest, files);
        // The chunk document has a route and a content type of its own, so a test can later
        // replace it without republishing the rest of the world.
        server.route("/c/" + world.chunk_document_uri,
                     answer_with(http_answer(200, world.chunk_document,
                                             "Content-Type: application/vnd.vantarel.world-chunk+json\r\n")));
        // The routes above have to exist before this load, which fetches the world from them.
        const auto view = load(site("/c/world.json"));
        session = text_of(view.root(), "sessionId");
        portal = text_of(view.root(), "returnPortalId");
        for (const json::Value& box : view.root().find("boxes")->as_array())
            if (text_of(box, "id") == portal) portal_cell = {box.find("gridX")->to_f64(), box.find("gridZ")->to_f64()};
    }

    // An empty id stands for the fixture's session. The ids are put between quotes without
    // escaping, so they must not contain quotes or backslashes.
    std::string chunks_args(const std::vector<std::string>& ids, std::string id = {}) const {
        std::string list;
        for (const auto& chunk : ids) list += (list.empty() ? "\"" : ",\"") + chunk + "\"";
        return R"({"sessionId":")" + (id.empty() ? session : id) + R"(","chunkIds":[)" + list + "]}";
    }
    // Object key → root entry id of a chunk answer's sources.
    static std::map<std::string, std::string> roots(const json::Document& answer) {
        std::map<std::string, std::string> out;
        for (const json::Value& source : answer.root().find("sources")->as_array())
            out[text_of(source, "objectId")] = text_of(source, "rootEntryId");
        return out;
    }
    std::string chunk(int i) const { return world.chunk_ids[static_cast<std::size_t>(i)]; }
    std::string object(int i) const { return world.object_keys[static_cast<std::size_t>(i)]; }

    // Its initialiser runs before the constructor body, which already needs the manifest, files
    // and chunk ids.
    ChunkedSite world = chunked_site();
    std::string session;
    std::string portal;
    // Stays at 0, 0 if the opened view has no box with the portal's id.
    std::pair<double, double> portal_cell;
};

TEST_F(InternetChunkLoad, LoadingAAndBThenBAndCKeepsBsTreeAndClosesAsBoxes) {
    const auto first = ok("load_internet_world_chunks", chunks_args({chunk(0), chunk(1)}));
    const auto ab = roots(first);
    ASSERT_EQ(ab.size(), 2u);
    EXPECT_EQ(content_text(session, object(0), ab.at(object(0))), world.files[0]);
    EXPECT_EQ(text_of(first.root(), "sessionId"), session);

    // Asks for 2 before 1 on purpose, so that the check of the first id below can tell request
    // order from sorted order.
    const auto second = ok("load_internet_world_chunks", chunks_args({chunk(2), chunk(1)}));
    const auto bc = roots(second);
    // The same root entry id shows that the tree of box 1 was kept; entries handed out earlier for
    // it remain usable.
    EXPECT_EQ(bc.at(object(1)), ab.at(object(1)));
    EXPECT_EQ(content_text(session, object(2), bc.at(object(2))), world.files[2]);
    // Box 0 is not in the second request, so its old entry id must no longer open anything,
    // although the session itself is still active.
    EXPECT_EQ(error_message("get_internet_content", R"({"sessionId":")" + session + R"(","objectId":")" + object(0) +
                                                        R"(","entryId":")" + ab.at(object(0)) + R"("})"),
              kLoadInvalidContent);
    const auto ids = second.root().find("chunkIds")->as_array();
    EXPECT_EQ(std::string(ids[0].as_string()), chunk(2));

    // The portal keeps the cell it had when the world opened, and the boxes come sorted by id.
    std::vector<std::string> box_ids;
    for (const json::Value& box : second.root().find("boxes")->as_array()) {
        box_ids.push_back(text_of(box, "id"));
        if (box_ids.back() == portal) {
            EXPECT_EQ(std::make_pair(box.find("gridX")->to_f64(), box.find("gridZ")->to_f64()), portal_cell);
        }
    }
    EXPECT_TRUE(std::is_sorted(box_ids.begin(), box_ids.end()));
    // The boxes of the two requested chunks and the return portal; a box 0 left over from the
    // first load would make four.
    EXPECT_EQ(box_ids.size(), 3u);
}

TEST_F(InternetChunkLoad, RequestsAreCheckedBeforeTheSessionAndChangeNothingWhenRefused) {
    // Ten ids are one more than the limit of nine.
    const std::vector<std::string> ten(10, chunk(0));
    std::string upper = chunk(0);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // The case that uses this id relies on it containing at least one letter.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first two cases also name an unknown session: the content message instead of the expired
    // one shows that the list is checked first. The last case has a valid list, so there the
    // session decides.
    const std::pair<std::string, std::string> cases[] = {
        {chunks_args({}, "other"), kLoadInvalidContent},
        {chunks_args(ten, "other"), kLoadInvalidContent},
        {chunks_args({chunk(0), chunk(0)}), kLoadInvalidContent},
        {chunks_args({upper}), kLoadInvalidContent},
        {chunks_args({chunk(0)}, "0190b2c4-0000-7000-8000-000000000000"), kLoadExpired},
    };
    for (const auto& [arguments, message] : cases)
        EXPECT_EQ(error_message("load_internet_world_chunks", arguments), message) << arguments;
    // Nine distinct ids are within the limit; here three are known.
    EXPECT_EQ(roots(ok("load_internet_world_chunks", chunks_args({chunk(0), chunk(1), chunk(2)}))).size(), 3u);
}

TEST_F(InternetChunkLoad, AChunkLoadThatFailsLeavesTheTablesAsTheyWere) {
    const auto before = roots(ok("load_internet_world_chunks", chunks_args({chunk(0), chunk(1)})));
    // The file of box 2 disappears from the session's folder: registering its tree fails.
    fs::remove(open_folder(session) / "package" / "content" / "2.txt");
    // The request leaves out box 0, so a success would have dropped its tree. The failure on box 2
    // has to come before anything is dropped.
    EXPECT_NE(error_message("load_internet_world_chunks", chunks_args({chunk(1), chunk(2)})), "");
    // Box 0 still opens its file: nothing was pruned.
    EXPECT_EQ(content_text(session, object(0), before.at(object(0))), world.files[0]);
}

TEST_F(InternetChunkLoad, AFileChangedSinceTheSessionWroteItIsClassifiedFromTheDiskAgain) {
    const fs::path file = open_folder(session) / "package" / "content" / "2.txt";
    // With the length unchanged, comparing sizes cannot reveal the new content.
    const std::string other(world.files[2].size(), '\xFF');  // the same length, not UTF-8
    // Loading chunk 0 alone drops the tree of box 2, so the next load has to register the file
    // again instead of reusing its entry. The result is the kind and the MIME type joined by a
    // space.
    const auto kind_of_box_2 = [&] {
        (void)ok("load_internet_world_chunks", chunks_args({chunk(0)}));  // box 2's tree goes
        const auto answer = ok("load_internet_world_chunks", chunks_args({chunk(2)}));
        const auto content =
            ok("get_internet_content", R"({"sessionId":")" + session + R"(","objectId":")" + object(2) +
                                           R"(","entryId":")" + roots(answer).at(object(2)) + R"("})");
        return text_of(content.root(), "kind") + " " + text_of(content.root(), "mimeType");
    };
    // The changes act on the same file one after another, so "as written" has to stay first, while
    // the file still holds its text.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"as written", [] {}},
        {"rewritten in place, its modification time put back",
         [&] {
             // Putting the time back means that neither the size nor the modification time differs
             // from what the session wrote.
             const auto modified = fs::last_write_time(file);
             std::ofstream(file, std::ios::binary | std::ios::trunc) << other;
             fs::last_write_time(file, modified);
         }},
        {"replaced by another file",
         [&] {
             std::ofstream(file.string() + ".new", std::ios::binary) << other;
             // The rename puts a different file under the old name, where the case before kept the
             // file and changed its bytes.
             fs::rename(file.string() + ".new", file);
         }},
        {"grown", [&] { std::ofstream(file, std::ios::binary | std::ios::app) << other; }},
    };
    for (const auto& [change, make] : changes) {
        // Past the file system's clock step, so that any change shows in the file's times.
        std::this_thread::sleep_for(20ms);
        make();
        // Compares the pointers, not the texts. That works because change refers to an element of
        // the same array, and only the first entry expects text.
        EXPECT_EQ(kind_of_box_2(),
                  change == changes[0].first ? "text text/plain; charset=utf-8" : "download application/octet-stream")
            << change;
    }
}

TEST_F(InternetChunkLoad, AChunkDocumentThatIsNotTheListedOneIsRefused) {
    const auto before = roots(ok("load_internet_world_chunks", chunks_args({chunk(0)})));
    std::string altered = world.chunk_document;
    // Swaps the last byte for a different one, so the document keeps its length and only its
    // content gives it away.
    altered.back() = altered.back() == '}' ? ' ' : '}';
    server.route("/c/" + world.chunk_document_uri,
                 answer_with(http_answer(200, altered, "Content-Type: application/vnd.vantarel.world-chunk+json\r\n")));
    {
        // The first load may have left the genuine document in the fetch cache, which would hide
        // the altered route. The inner braces release the lock before the next command runs.
        std::lock_guard hold(service->fetch_cache().lock);
        service->fetch_cache().cache.clear();
    }
    EXPECT_EQ(error_message("load_internet_world_chunks", chunks_args({chunk(1), chunk(2)})), kLoadInvalidContent);
    // The refused request did not include box 0, so its entry still opening shows that the old
    // tables were kept.
    EXPECT_EQ(content_text(session, object(0), before.at(object(0))), world.files[0]);
}

TEST_F(InternetChunkLoad, AnArchiveSessionCutsItsChunkViewsFromTheWorldItKeeps) {
    publish_archive("/z/index.vantarel", archives::v5_package().writer().bytes());
    const auto view = load(site("/z/"));
    const std::string zip_session = text_of(view.root(), "sessionId");
    const auto answer = ok("load_internet_world_chunks", chunks_args({package::testing::kChunkId}, zip_session));
    EXPECT_EQ(answer.root().find("boxes")->as_array().size(), 2u);
    EXPECT_EQ(roots(answer).size(), 1u);
    // Counted just before the refused request: a chunk id the archive does not list must be turned
    // down without asking the server.
    const std::size_t requests = server.requests().size();
    EXPECT_EQ(error_message("load_internet_world_chunks", chunks_args({chunk(0)}, zip_session)), kLoadInvalidContent);
    EXPECT_EQ(server.requests().size(), requests);
    // The earlier session is gone with its folder.
    EXPECT_EQ(error_message("load_internet_world_chunks", chunks_args({chunk(0)})), kLoadExpired);
}

}  // namespace
}  // namespace vantarel::testing
