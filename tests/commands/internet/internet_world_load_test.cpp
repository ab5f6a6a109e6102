// Opening internet worlds through `load_internet_world`: the three roads against the HTTPS test server,
// the fallback to a folder's page, the standalone document limit, cancellation and the step limit,
// hostile packages, and the session a failed load leaves open.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>

#include "internet/package_installation.hpp"
#include "internet_world_load_support.hpp"
#include "support/scheme_body.hpp"

namespace vantarel::testing {
namespace {

using namespace std::chrono_literals;
namespace archives = package::testing::archives;

// Runs the load, cancel, close and content commands against worlds served locally, and checks both
// the answer and what is left on disk. Most tests follow one path: set a route, load its address,
// take the session identifier from the returned view, then look at that session's folder, the
// recorded conversions and the log of ended terminals and windows. An address without a route
// serves as a missing package, so "/f/" is the quick way to open a converted page. Tests of
// concurrent behaviour start a load on another thread and use a promise set by the server to know
// that the request has arrived.
std::string first_source_root(const json::Value& view) {
    // The view must have a `sources` array; only an empty one is turned into an empty string.
    const auto sources = view.find("sources")->as_array();
    return sources.empty() ? std::string() : std::string(sources[0].find("rootEntryId")->as_string());
}

// The files below `folder`, relative to it, in name order.
std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (!item.is_directory()) files.push_back(fs::relative(item.path(), folder).string());
    // Directory iteration has no defined order, so sorting is what makes the list comparable with
    // a fixed one.
    std::sort(files.begin(), files.end());
    return files;
}

class InternetWorldLoad : public InternetLoadTest {};

// Follows the road of a bare world document, whose files are fetched one by one from addresses
// beside it.
TEST_F(InternetWorldLoad, APublishedWorldDocumentOpensWithItsFilesAndEndsTerminalsAndProgramWindows) {
    const auto parts = archives::v5_package();
    publish("/w/", parts.manifest, {{archives::kContentUri, archives::kContent}});

    const auto view = load(site("/w/world.json"));
    const json::Value& root = view.root();
    const std::string session = text_of(root, "sessionId");
    EXPECT_EQ(text_of(root, "profile"), "web");
    EXPECT_EQ(text_of(root, "sourceUrl"), site("/w/world.json"));
    EXPECT_TRUE(root.find("sandboxed")->as_bool());
    ASSERT_EQ(root.find("boxes")->as_array().size(), 2u);  // the box and the return portal
    EXPECT_EQ(root.find("loadedChunkIds")->as_array()[0].as_string(), package::testing::kChunkId);
    EXPECT_EQ(content_text(session, package::testing::kObjectKey, first_source_root(root)), archives::kContent);
    // Installed files keep their manifest path below `package`, so the content can be found on
    // disk by its URI.
    EXPECT_TRUE(fs::is_regular_file(open_folder(session) / "package" / archives::kContentUri));
    // The whole log is compared, so a second round of endings or the opposite order would fail
    // here.
    EXPECT_EQ(sessions->entries(), (std::vector<std::string>{"terminals every world", "portals every world"}));
    EXPECT_EQ(service->loads_in_progress(), 0u);
}

// The address "/z/" is loaded as "/z/index.vantarel". The second half shows that a failing load
// touches neither the open session nor its folder.
TEST_F(InternetWorldLoad, AFolderAddressInstallsItsIndexPackageAndAFailedLoadLeavesThatSessionAlone) {
    publish_archive("/z/index.vantarel", archives::v5_package().writer().bytes());
    const auto view = load(site("/z/"));
    const std::string session = text_of(view.root(), "sessionId");
    const fs::path folder = open_folder(session);
    // The downloaded archive is gone once its content has been unpacked.
    EXPECT_FALSE(fs::exists(folder / "world.vantarel"));
    // Exactly the content, with no temporary sibling left beside it.
    EXPECT_EQ(files_below(folder / "package"), std::vector<std::string>{archives::kContentUri});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);  // the marker and the package folder
    EXPECT_EQ(content_text(session, package::testing::kObjectKey, first_source_root(view.root())), archives::kContent);
    // Emptying the log here makes the later check speak for the failed load alone.
    sessions->take();

    // A missing package other than an index has no page to fall back to.
    server.route("/gone.vantarel", answer_with(http_answer(410, "gone")));
    EXPECT_EQ(load_error(site("/gone.vantarel")), kLoadNetwork);
    EXPECT_EQ(open_folder(session), folder);
    // One folder means the failed load's own folder has been removed again.
    EXPECT_EQ(session_folders(), 1u);
    EXPECT_TRUE(sessions->entries().empty());
    EXPECT_TRUE(converted().empty());
}

// Adds a wall, a poster on it and a picture for the poster to a valid package. The three are tied
// together by keys, and the picture's file name carries the digest of its bytes.
TEST_F(InternetWorldLoad, AnArchivesHashAddressedPosterArtworkIsUnpackedAndServed) {
    using namespace records::world;
    auto parts = archives::v5_package();
    WorldPackageManifest& m = parts.manifest;
    const std::string uri = "assets/sha256-" + util::sha256_hex(archives::kPng) + ".png";
    SegmentBlueprint wall;
    wall.key = "a1b2c3d4-0000-4000-8000-000000000002";
    wall.grid_x = 12;
    wall.span = 1;
    wall.color = wall.negative_color = wall.positive_color = "#C0C0C0";
    m.world.segments = {wall};
    PosterAssetBlueprint asset{"a1b2c3d4-0000-4000-8000-0000000000aa", "", uri, "image/png", archives::kPng.size(),
                               util::sha256_hex(archives::kPng),       4,  3};
    m.world.poster_assets = std::vector{asset};
    PosterBlueprint poster;
    poster.key = "a1b2c3d4-0000-4000-8000-000000000003";
    // The poster hangs on the wall by this key, and the covered segments name the same wall.
    poster.segment_key = wall.key;
    poster.kind = records::WallPosterKind::Display;
    poster.title = "Art";
    poster.covered_segment_keys = std::vector{wall.key};
    PosterPresentationBlueprint presentation;
    presentation.height_meters = 1;
    presentation.vertical_center_meters = 1.5;
    presentation.background_color = presentation.text_color = presentation.accent_color = "#123456";
    // This must equal the key given to the asset above, which is how the poster finds its picture.
    presentation.asset_key = "a1b2c3d4-0000-4000-8000-0000000000aa";
    presentation.image_alt = "A picture";
    poster.presentation = presentation;
    m.world.wall_posters = {poster};
    // The package's chunks were computed before the wall and poster were added, so they are built
    // again from the changed world.
    auto chunks = package::build_spatial_chunks(*m.world.id, package::SpatialEntities::of(m.world));
    ASSERT_TRUE(chunks);
    m.world.spatial_chunks = std::move(*chunks);
    // The picture needs an entry in the integrity list as well as in the archive. Appending,
    // sorting and sealing must stay in this order, as the seal has to cover the finished list.
    m.integrity->files.push_back({uri, "image/png", archives::kPng.size(), util::sha256_hex(archives::kPng)});
    std::sort(m.integrity->files.begin(), m.integrity->files.end(),
              [](const auto& a, const auto& b) { return a.uri < b.uri; });
    package::testing::seal(m);
    // An explicit directory entry goes in ahead of the file, so the unpacking meets a folder
    // record as well as the file below it.
    parts.entries.push_back(RawZipEntry("assets/"));
    parts.entries.push_back(archives::file_entry(uri, archives::kPng));
    publish_archive("/art/index.vantarel", parts.writer().bytes());

    const auto view = load(site("/art/"));
    const json::Value& shown = view.root().find("floorPlan")->find("wallPosters")->as_array()[0];
    const std::string media_url = text_of(shown, "mediaUrl");
    // A reverse search limited to position 0 tests for a prefix: the address must begin with the
    // media base given to the service.
    ASSERT_EQ(media_url.rfind(kLoadMediaBase, 0), 0u) << media_url;
    // The service is asked directly, so no HTTP server has to stand behind the media address.
    const auto served = service->serve({"GET", media_url, {}, {}});
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(scheme_body(served), archives::kPng);
}

// Separates three cases: an index package that is missing or turns out to be HTML falls back to
// its folder's page, any other package name fails, and an address with a query is converted
// without looking for a package.
TEST_F(InternetWorldLoad, AMissingOrHtmlIndexFallsBackToTheFolderPageAndQueryPagesAreConvertedDirectly) {
    const auto missing = load(site("/f/"));
    EXPECT_EQ(text_of(missing.root(), "profile"), "website_fallback");
    EXPECT_FALSE(fs::exists(open_folder(text_of(missing.root(), "sessionId")) / "world.vantarel"));

    // The status is 200, so it is the HTML body rather than an error code that shows there is no
    // package here.
    server.route("/h/index.vantarel", answer_with(http_answer(200, "<!doctype html><html><body>hi</body></html>")));
    const auto html = load(site("/h/index.vantarel"));
    EXPECT_FALSE(fs::exists(open_folder(text_of(html.root(), "sessionId")) / "world.vantarel"));
    // The same kind of answer under a name other than the index is an error, with no page to fall
    // back to.
    server.route("/h/other.vantarel", answer_with(http_answer(200, "<html><body>hi</body></html>")));
    EXPECT_EQ(load_error(site("/h/other.vantarel")), kLoadNetwork);

    const std::size_t requests = server.requests().size();
    (void)load(site("/page?x=1"));
    EXPECT_EQ(server.requests().size(), requests);  // converted without any download of a world file
    // Each entry reads "address -> page". The page of an index package is its folder without the
    // trailing slash, so "/f/index.vantarel" gives "/f", while a query page is converted under its
    // own address.
    EXPECT_EQ(converted(), (std::vector<std::string>{site("/f/index.vantarel") + " -> " + site("/f"),
                                                     site("/h/index.vantarel") + " -> " + site("/h"),
                                                     site("/page?x=1") + " -> " + site("/page?x=1")}));

    // The same query with a world document's name is discovered instead; a page naming none fails.
    server.route("/q/world.json?x=1", answer_with(http_answer(200, "<html></html>", "Content-Type: text/html\r\n")));
    EXPECT_EQ(load_error(site("/q/world.json?x=1")), kLoadInvalidContent);
    // The count is still three, so the failed discovery did not end in a conversion.
    EXPECT_EQ(converted().size(), 3u);
}

TEST_F(InternetWorldLoad, AStandaloneDocumentIsReadUpToThirtyTwoMebibytes) {
    const auto parts = archives::v5_package();
    publish("/s/", parts.manifest, {{archives::kContentUri, archives::kContent}});
    // The same document is served under a package's name but with the media type of a world
    // document, and its files are still found beside it.
    server.route("/s/world.vantarel", answer_with(http_answer(200, parts.manifest.to_pretty_json(), kWorldType)));
    const auto view = load(site("/s/world.vantarel"));
    const std::string session = text_of(view.root(), "sessionId");
    EXPECT_FALSE(fs::exists(open_folder(session) / "world.vantarel"));
    EXPECT_EQ(content_text(session, package::testing::kObjectKey, first_source_root(view.root())), archives::kContent);

    // One brace and 33,554,431 spaces make 33,554,432 bytes, exactly 32 MiB. The second route adds
    // one space and so is one byte over the limit.
    const std::string limit = "{" + std::string(33'554'431, ' ');
    server.route("/big/at.vantarel", answer_with(http_answer(200, limit)));
    server.route("/big/over.vantarel", answer_with(http_answer(200, limit + " ")));
    EXPECT_EQ(load_error(site("/big/at.vantarel")), kLoadInvalidContent);  // read, then refused as a world
    EXPECT_EQ(load_error(site("/big/over.vantarel")), kLoadTooLarge);
    // The one folder belongs to the first load; both refused documents left none.
    EXPECT_EQ(session_folders(), 1u);
}

// A cancellation can overtake its load, so it is remembered by request identifier until that load
// arrives.
TEST_F(InternetWorldLoad, ACancellationBeforeTheLoadRegistersEndsItWithoutAFolder) {
    const std::string request = util::Uuid::new_v7().to_string();
    // The same identifier in another of its written forms.
    std::string braced = "{" + request + "}";
    // The cast to unsigned char is needed because toupper is undefined for negative values. Braces
    // and hyphens pass through unchanged.
    for (char& c : braced) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(call("cancel_internet_world_load", R"({"requestId":")" + braced + R"("})").resolved);
    EXPECT_EQ(error_message("load_internet_world", load_args(site("/f/"), request)), kLoadCancelled);
    EXPECT_EQ(session_folders(), 0u);
    EXPECT_EQ(service->loads_in_progress(), 0u);
    EXPECT_TRUE(converted().empty());
    EXPECT_TRUE(sessions->entries().empty());
    // Remembered once: the same identifier loads the next time.
    EXPECT_EQ(text_of(ok("load_internet_world", load_args(site("/f/"), request)).root(), "profile"),
              "website_fallback");
    // An identifier that is not a UUID is refused before the address matters.
    EXPECT_EQ(error_message("load_internet_world", R"({"requestId":"nope","url":"https://site.test/"})"),
              kLoadInvalidContent);
}

// Cancels a load while its download is stuck, then uses a second load to see that the first one
// has cleaned up.
TEST_F(InternetWorldLoad, ACancelledDownloadAnswersAtOnceAndItsFolderGoesOnceTheStepHasStopped) {
    std::promise<void> asked;
    server.route("/slow/index.vantarel", [&](ServerExchange& exchange) {
        // Two of the announced 100,000 bytes are sent, so the client has a valid response and
        // keeps waiting for the rest.
        exchange.write("HTTP/1.1 200 X\r\nConnection: close\r\nContent-Length: 100000\r\n\r\nPK");
        // A promise can be set only once, so this route works for a single request.
        asked.set_value();
        (void)exchange.pause(10s);
    });
    const std::string request = util::Uuid::new_v7().to_string();
    auto loading = std::async(std::launch::async,
                              [&] { return error_message("load_internet_world", load_args(site("/slow/"), request)); });
    // Waiting for the request makes sure that the cancellation meets a running download and not a
    // load that has yet to start.
    asked.get_future().wait();
    // Local commands are refused while the load runs.
    EXPECT_EQ(error_message("get_startup_index"),
              "Local Vantarel data and native actions are unavailable while an internet world is active.");
    const auto cancelled_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(call("cancel_internet_world_load", R"({"requestId":")" + request + R"("})").resolved);
    EXPECT_EQ(loading.get(), kLoadCancelled);
    // The server may hold the connection for ten seconds, so an answer within two shows that the
    // command did not wait for the download to end.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 2s);
    // The next load waits for the abandoned step, whose folder is gone before it begins.
    const auto next = load(site("/f/"));
    EXPECT_EQ(session_folders(), 1u);
    EXPECT_EQ(text_of(next.root(), "profile"), "website_fallback");
}

TEST_F(InternetWorldLoad, ACancelledInstallationStopsWithinABlockAndItsFolderGoes) {
    // One content file of 96 MiB of zeros: a small download and a long unpacking.
    auto parts = archives::v5_package();
    const std::string big(96u << 20, '\0');
    // Size and digest match the new content, so the package is valid and only the cancellation can
    // stop its installation. The manifest is sealed again because its file list has changed.
    parts.manifest.integrity->files[0] = {archives::kContentUri, "text/plain", big.size(), util::sha256_hex(big)};
    package::testing::seal(parts.manifest);
    parts.at(archives::kContentUri) = RawZipEntry(archives::kContentUri, big, true);
    publish_archive("/big/index.vantarel", parts.writer().bytes());

    const std::string request = util::Uuid::new_v7().to_string();
    auto loading = std::async(std::launch::async,
                              [&] { return error_message("load_internet_world", load_args(site("/big/"), request)); });
    // The installation has begun once the package folder stands in the load's folder.
    const auto unpacking = [&] {
        for (const auto& folder : fs::directory_iterator(session_root()))
            if (fs::exists(folder.path() / "package")) return true;
        return false;
    };
    // The deadline keeps a load that never reaches its installation from hanging the test; the
    // checks after the loop then decide the result.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!unpacking() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(call("cancel_internet_world_load", R"({"requestId":")" + request + R"("})").resolved);
    EXPECT_EQ(loading.get(), kLoadCancelled);
    // The next load begins once the installation has stopped and its folder is gone.
    (void)load(site("/f/"));
    // Only the new session's folder is left, so the partly unpacked package went with its load.
    EXPECT_EQ(session_folders(), 1u);
}

// Loads run one after another. This one is cancelled while it is still queued, and the load ahead
// of it must finish as usual.
TEST_F(InternetWorldLoad, ALoadCancelledWhileWaitingForTheOneBeforeItEndsAtItsRegistration) {
    std::promise<void> asked;
    server.route("/first/index.vantarel", [&](ServerExchange& exchange) {
        // The first load is held for 500 ms from here, which leaves time for the second to start,
        // wait 100 ms and be cancelled while still queued.
        asked.set_value();
        (void)exchange.pause(500ms);
        // The 404 sends the first load to its folder's page, so it succeeds.
        exchange.write(http_answer(404, "missing"));
    });
    auto first =
        std::async(std::launch::async, [&] { return call("load_internet_world", load_args(site("/first/"))); });
    asked.get_future().wait();
    const std::string waiting = util::Uuid::new_v7().to_string();
    auto second = std::async(std::launch::async,
                             [&] { return error_message("load_internet_world", load_args(site("/f/"), waiting)); });
    std::this_thread::sleep_for(100ms);  // the second load now waits for the first
    ASSERT_TRUE(call("cancel_internet_world_load", R"({"requestId":")" + waiting + R"("})").resolved);
    EXPECT_TRUE(first.get().resolved);  // the first is not affected
    EXPECT_EQ(second.get(), kLoadCancelled);
    // The record holds the first load's page alone, so the second never got as far as converting
    // "/f".
    EXPECT_EQ(converted(), (std::vector<std::string>{site("/first/index.vantarel") + " -> " + site("/first")}));
    EXPECT_EQ(session_folders(), 1u);
}

TEST_F(InternetWorldLoad, ADownloadPastTheStepLimitFails) {
    // Changing a copy of the current settings keeps the fixture's page converter, which a fresh
    // settings object would lose.
    auto settings = service->load_settings();
    settings.step_limit = 300ms;
    service->set_load_settings(settings);
    // The server stalls for three seconds against a limit of 300 ms, so the limit ends the
    // download first and is reported as a network failure.
    server.route("/stall/index.vantarel", [](ServerExchange& exchange) {
        exchange.write("HTTP/1.1 200 X\r\nConnection: close\r\nContent-Length: 100000\r\n\r\nPK");
        (void)exchange.pause(3s);
    });
    EXPECT_EQ(load_error(site("/stall/")), kLoadNetwork);
    EXPECT_EQ(service->loads_in_progress(), 0u);
}

// Each package breaks one rule and must be refused with its own message, while the world opened
// first keeps its folder.
TEST_F(InternetWorldLoad, HostilePackagesAreRefusedWithNothingOutsideTheirFolderAndTheOpenWorldKept) {
    const auto open = load(site("/f/"));
    const std::string session = text_of(open.root(), "sessionId");

    auto repeated = archives::v5_package();
    repeated.entries.push_back(archives::file_entry(archives::kContentUri, archives::kContent));
    auto climbing = archives::v5_package();
    // Seen from the `package` folder this path goes down one level and up two, which ends beside
    // that folder instead of in it.
    climbing.entries.push_back(archives::file_entry("content/../../escape.txt", "x"));
    auto linked = archives::v5_package();
    RawZipEntry link("content/docs/link", "/etc/passwd");
    // Octal 0120000 is the Unix file type of a symbolic link, and 777 are its permissions. The
    // entry's data is then the link's target.
    link.unix_mode = 0120777;
    linked.entries.push_back(link);
    // Content that is unpacked while it is verified: other bytes of the declared length, a broken checksum.
    auto forged = archives::v5_package();
    // Changing one byte keeps the length as declared, so only the digest can tell the difference.
    forged.at(archives::kContentUri).data[0] = 'R';
    auto corrupt = archives::v5_package();
    // Here the bytes are right and the stored checksum is not, so reading the entry fails before
    // its digest can be accepted.
    corrupt.at(archives::kContentUri).crc = 7;
    const std::string unsafe = "Vantarel rejected unsafe package data: ZIP entry ";
    const std::string invalid = "This world package is invalid: resource \"content/docs/readme.txt\" ";
    // The table holds pointers to the packages above, which must stay alive until the loop ends.
    // None of the paths names an index, so no page fallback can replace the expected message.
    const std::tuple<const char*, const archives::PackageParts*, std::string> cases[] = {
        {"/bad/repeated.vantarel", &repeated, unsafe + "\"content/docs/readme.txt\" collides under Windows path rules"},
        {"/bad/climbing.vantarel", &climbing, unsafe + "4 has an unsafe path"},
        {"/bad/linked.vantarel", &linked, unsafe + "4 is a link"},
        {"/bad/forged.vantarel", &forged, invalid + "failed SHA-256 verification"},
        {"/bad/corrupt.vantarel", &corrupt, invalid + "is unreadable"}};
    for (const auto& [path, parts, message] : cases) {
        publish_archive(path, parts->writer().bytes());
        EXPECT_EQ(load_error(site(path)), message) << path;
        EXPECT_EQ(session_folders(), 1u) << path;
        EXPECT_TRUE(fs::exists(open_folder(session))) << path;
    }
    // An entry that climbed further would appear in one of these two places, above the folder of
    // the load itself.
    EXPECT_FALSE(fs::exists(session_root() / "escape.txt"));
    EXPECT_FALSE(fs::exists(data.path() / "escape.txt"));
}

TEST_F(InternetWorldLoad, AFileThatFailsItsDigestIsNeverPlacedUnderItsName) {
    // The installation itself, without the load that discards what a failure leaves: the forged file
    // is written while it is verified, and must go with its temporary sibling.
    auto forged = archives::v5_package();
    forged.at(archives::kContentUri).data[0] = 'R';
    auto folder = service->create_session_folder();
    ASSERT_TRUE(folder);
    const fs::path package = folder->path() / "world.vantarel";
    // The temporary stream is closed at the end of this statement, so the installation reads a
    // complete archive.
    std::ofstream(package, std::ios::binary) << forged.writer().bytes();
    const std::atomic<bool> cancel{false};
    const auto installed =
        internet::install_internet_package(folder->path(), package, site("/x.vantarel"), cancel, *service);
    ASSERT_FALSE(installed);
    // The detail is a pointer that may be null, so it is checked before the next line reads
    // through it.
    ASSERT_NE(installed.error().detail(), nullptr);
    EXPECT_EQ(*installed.error().detail(), "resource \"content/docs/readme.txt\" failed SHA-256 verification");
    // The listing takes in files of every name, so an empty result rules out both the final file
    // and a temporary one. The `package` folder itself has to exist for it to be listed.
    EXPECT_TRUE(files_below(folder->path() / "package").empty());
}

// A new world replaces the open one only if the old folder can be removed. Otherwise the new
// session is discarded and the old one stays.
TEST_F(InternetWorldLoad, AWorldWhoseFolderCannotGoStaysOpenAndTheNewOneIsDropped) {
    const std::string first = text_of(load(site("/f/")).root(), "sessionId");
    hold_open(open_folder(first));
    EXPECT_EQ(load_error(site("/page?x=2")),
              "Vantarel could not remove all temporary internet-world data. Close active media and try leaving again.");
    EXPECT_TRUE(fs::exists(open_folder(first)));
    EXPECT_EQ(session_folders(), 1u);
    EXPECT_EQ(sessions->take().size(), 2u);  // only the first load ended terminals and program windows

    // An empty path releases the hold, so the next load can remove the first world's folder.
    hold_open({});
    const std::string second = text_of(load(site("/page?x=3")).root(), "sessionId");
    // The second load has replaced the first session, so closing by the old identifier reports it
    // as expired.
    EXPECT_EQ(error_message("close_internet_world", R"({"sessionId":")" + first + R"("})"), kLoadExpired);
    EXPECT_EQ(session_folders(), 1u);
    EXPECT_TRUE(fs::exists(open_folder(second)));
}

// Closing the old world must not open local access while another load is under way, since the
// world being loaded needs it closed as well.
TEST_F(InternetWorldLoad, AWorldClosedWhileTheNextLoadsLeavesLocalAccessClosedForTheNextOne) {
    const std::string first = text_of(load(site("/f/")).root(), "sessionId");
    std::promise<void> asked;
    server.route("/next/index.vantarel", [&](ServerExchange& exchange) {
        // The first world is closed during the 300 ms after this signal, while the next load still
        // waits for its answer.
        asked.set_value();
        (void)exchange.pause(300ms);
        exchange.write(http_answer(404, "missing"));
    });
    auto next = std::async(std::launch::async, [&] { return load(site("/next/")); });
    asked.get_future().wait();
    ASSERT_TRUE(call("close_internet_world", R"({"sessionId":")" + first + R"("})").resolved);
    const std::string second = text_of(next.get().root(), "sessionId");
    // No shared access can be had although the first world was closed; only closing the second one
    // gives it back.
    EXPECT_FALSE(states.local_access->try_shared().has_value());
    ASSERT_TRUE(call("close_internet_world", R"({"sessionId":")" + second + R"("})").resolved);
    EXPECT_TRUE(states.local_access->try_shared().has_value());
}

TEST_F(InternetWorldLoad, LocalCommandsAreRefusedWhileAWorldIsOpenAndAllowedAfterItCloses) {
    const std::string session = text_of(load(site("/f/")).root(), "sessionId");
    EXPECT_EQ(error_message("get_world", R"({"id":"x"})"),
              "Local Vantarel data and native actions are unavailable while an internet world is active.");
    ASSERT_TRUE(call("close_internet_world", R"({"sessionId":")" + session + R"("})").resolved);
    // The command may still fail because there may be no world "x"; what matters is that it is no
    // longer refused for an open internet world.
    EXPECT_NE(error_message("get_world", R"({"id":"x"})"),
              "Local Vantarel data and native actions are unavailable while an internet world is active.");
    EXPECT_EQ(session_folders(), 0u);
}

}  // namespace
}  // namespace vantarel::testing
