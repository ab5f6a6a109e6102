#pragma once
// Saving posters through the dispatcher: the wall poster fixture with the HTTPS test server as the
// video service's image host, the poster input, and the error records only saving meets.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/posters/saving/video_stills.hpp"
#include "commands/posters/wall_poster_test_support.hpp"
#include "json/writer.hpp"
#include "support/https_test_client.hpp"

namespace vantarel::testing {

inline constexpr std::string_view kPlanElementNotFound =
    R"({"code":"not_found","message":"This floor-plan element no longer exists.","retryable":false})";
inline constexpr std::string_view kInvalidInternetWorldUrl =
    R"({"code":"validation","message":"Use a public HTTPS internet-world URL without credentials, a fragment, localhost, or an IP-literal host.","retryable":false})";

// Picture files as the image host's answer bodies.
inline std::string jpeg_bytes(std::uint16_t width, std::uint16_t height) {
    return images::as_string(images::jpeg(width, height));
}
inline std::string png_bytes(std::uint32_t width, std::uint32_t height, std::size_t total = 0) {
    return images::as_string(images::png(width, height, total));
}

// The video service's image host: the HTTPS test server under the image host's name, answering the
// still of the test video with `answer` (a JPEG of 480 x 360 unless a test says otherwise).
class ImageHost {
public:
    static constexpr const char* kStillPath = "/vi/dQw4w9WgXcQ/hqdefault.jpg";

    ImageHost() { serve(http_answer(200, jpeg_bytes(480, 360), "Content-Type: image/jpeg\r\n")); }
    void serve(std::string raw) { server.route(kStillPath, answer_with(std::move(raw))); }
    std::shared_ptr<const internet::HttpsClient> client() const {
        return std::make_shared<internet::HttpsClient>(test_client_options(resolver, {}, server.port()));
    }
    std::vector<std::string> requests() const { return server.requests(); }

    std::shared_ptr<ScriptedResolver> resolver = std::make_shared<ScriptedResolver>();
    HttpsTestServer server;
};

// The members of a poster input; `extra` holds further members as JSON text (",\"websiteUrl\":...").
struct PosterInput {
    std::optional<std::string> id;
    std::optional<std::int64_t> revision;
    std::string anchor = "w0";
    std::string side = "positive";
    int cells = 1;
    std::string kind = "display";
    std::string title = "Poster";
    std::string extra;
    std::string height = "1.0";
    std::string centre = "2.0";
    std::string background = "#172033";

    std::string json() const {
        std::string out = R"({"input":{)";
        if (id) out += R"("posterId":")" + *id + R"(",)";
        if (revision) out += R"("expectedRevision":)" + std::to_string(*revision) + ",";
        out += R"("anchorSegmentId":")" + anchor + R"(","side":")" + side + R"(","spanCells":)" +
               std::to_string(cells) + R"(,"kind":")" + kind + R"(","title":")" + title +
               R"(","style":"classic","frame":"slim","imageFit":"cover","textAlign":"center","heightMeters":)" +
               height + R"(,"verticalCenterMeters":)" + centre + R"(,"backgroundColor":")" + background +
               R"(","textColor":"#f8fafc","accentColor":"#E6B84A")" + extra + "}}";
        return out;
    }
};

class SavingTest : public WallPosterTest {
protected:
    SavingTest() { states.https = image_host->client(); }

    // The reply's member as text ("null" for a JSON null).
    static std::string member(const std::string& reply, std::string_view key) {
        auto document = parsed(reply);
        const json::Value* value = document.root().find(key);
        if (!value) return "(absent)";
        if (value->is_null()) return "null";
        if (value->is_string()) return std::string(value->as_string());
        return json::to_compact(*value);
    }
    std::string faces_of(const std::string& poster) {
        return one(
            "SELECT group_concat(segment_id, ',') FROM (SELECT segment_id FROM wall_poster_faces WHERE "
            "poster_id = '" +
            poster + "' ORDER BY ordinal)");
    }

    std::shared_ptr<ImageHost> image_host = std::make_shared<ImageHost>();
};

}  // namespace vantarel::testing
