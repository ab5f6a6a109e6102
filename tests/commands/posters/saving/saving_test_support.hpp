#pragma once
// Saving posters through the dispatcher: the wall poster fixture with a scripted image host in place of
// the network, the poster input, and the error records only saving meets.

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

// A scripted image host: what the name resolves to, the answer's head and its body in pieces.
class ScriptedImageHost final : public commands::StillImageTransport {
public:
    struct Answer {
        unsigned status = 200;
        std::optional<std::string> content_type = "image/jpeg";
        bool declare_length = true;
        std::optional<std::uint64_t> declared_length;  // the body's size unless set
        std::string body = jpeg_bytes(480, 360);
        std::size_t piece = 7;
        bool fail_after_body = false;  // a read failure once the body was sent
        std::optional<commands::IpAddress> remote;  // the first resolved address unless set
    };

    std::optional<std::vector<commands::IpAddress>> addresses =
        std::vector<commands::IpAddress>{commands::IpAddress::v4(142, 250, 1, 1)};
    bool connects = true;
    Answer answer;

    std::optional<std::vector<commands::IpAddress>> resolve(std::string_view host, std::uint16_t port) override {
        std::lock_guard lock(mutex_);
        lookups.push_back(std::string(host) + ":" + std::to_string(port));
        return addresses;
    }

    std::unique_ptr<commands::StillImageResponse> get(const commands::StillImageRequest& request) override {
        std::lock_guard lock(mutex_);
        requests.push_back(request);
        if (!connects) return nullptr;
        auto remote = answer.remote;
        if (!remote && !request.addresses.empty()) remote = request.addresses.front();
        return std::make_unique<Response>(answer, remote);
    }

    std::vector<std::string> lookups;
    std::vector<commands::StillImageRequest> requests;

private:
    class Response final : public commands::StillImageResponse {
    public:
        Response(Answer answer, std::optional<commands::IpAddress> remote) : a_(std::move(answer)), remote_(remote) {}
        std::optional<commands::IpAddress> remote_address() const override { return remote_; }
        unsigned status() const override { return a_.status; }
        std::optional<std::uint64_t> declared_length() const override {
            if (!a_.declare_length) return std::nullopt;
            return a_.declared_length.value_or(a_.body.size());
        }
        std::optional<std::string> content_type() const override { return a_.content_type; }
        bool read_piece(std::vector<std::uint8_t>& into, std::size_t limit) override {
            if (sent_ == a_.body.size()) return !a_.fail_after_body;
            const std::size_t n = std::min({a_.piece, limit, a_.body.size() - sent_});
            into.insert(into.end(), a_.body.begin() + static_cast<std::ptrdiff_t>(sent_),
                        a_.body.begin() + static_cast<std::ptrdiff_t>(sent_ + n));
            sent_ += n;
            return true;
        }

    private:
        Answer a_;
        std::optional<commands::IpAddress> remote_;
        std::size_t sent_ = 0;
    };

    std::mutex mutex_;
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
    SavingTest() { commands::install_still_image_transport(image_host); }
    ~SavingTest() override { commands::install_still_image_transport(nullptr); }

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
        return one("SELECT group_concat(segment_id, ',') FROM (SELECT segment_id FROM wall_poster_faces WHERE "
                   "poster_id = '" + poster + "' ORDER BY ordinal)");
    }

    std::shared_ptr<ScriptedImageHost> image_host = std::make_shared<ScriptedImageHost>();
};

}  // namespace vantarel::testing
