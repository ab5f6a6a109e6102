#pragma once
// Saving posters through the dispatcher: a straight wall of single cells, a scripted file picker, the
// session registries that record which posters' sessions ended, a scripted image host in place of the
// network, and the error records the interface receives.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/boxes/placement/box_test_support.hpp"
#include "commands/posters/saving/video_stills.hpp"
#include "dispatch/state_objects.hpp"
#include "json/writer.hpp"
#include "platform/dialogs.hpp"

namespace vantarel::testing {

inline constexpr std::string_view kInvalidPoster =
    R"({"code":"validation","message":"Check the poster title and shortcut target. Websites must use http:// or https://.","retryable":false})";
inline constexpr std::string_view kPosterNotFound =
    R"({"code":"not_found","message":"This wall poster no longer exists.","retryable":false})";
inline constexpr std::string_view kWallHasSourcePoster =
    R"({"code":"conflict","message":"Drag the folder or file shortcut back into the world before changing this wall.","retryable":false})";
inline constexpr std::string_view kPlanElementNotFound =
    R"({"code":"not_found","message":"This floor-plan element no longer exists.","retryable":false})";
inline constexpr std::string_view kInvalidFile =
    R"({"code":"validation","message":"Choose an existing, readable file.","retryable":false})";
inline constexpr std::string_view kInvalidInternetWorldUrl =
    R"({"code":"validation","message":"Use a public HTTPS internet-world URL without credentials, a fragment, localhost, or an IP-literal host.","retryable":false})";
inline constexpr std::string_view kLocalAccessBlocked =
    R"({"code":"permission_denied","message":"Local Vantarel data and native actions are unavailable while an internet world is active.","retryable":false})";

// A baseline JPEG header of the given size: only its structure is read.
inline std::string jpeg_bytes(std::uint16_t width, std::uint16_t height) {
    return std::string{'\xFF', '\xD8', '\xFF', '\xC0', '\x00', '\x0B', '\x08', static_cast<char>(height >> 8),
                       static_cast<char>(height), static_cast<char>(width >> 8), static_cast<char>(width), '\x01',
                       '\x01', '\x11', '\x00', '\xFF', '\xD9'};
}

// A PNG header of the given size, its one data chunk padded so that it has `total` bytes (more than 57).
inline std::string png_bytes(std::uint32_t width, std::uint32_t height, std::size_t total = 61) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::size_t data = total - 57;
    std::string out("\x89PNG\r\n\x1A\n", 8);
    out += be32(13) + "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
    out += be32(static_cast<std::uint32_t>(data)) + "IDAT" + std::string(data, '\0') + be32(0);
    out += be32(0) + "IEND" + be32(0);
    return out;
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

// Every poster whose sessions ended, in order: "terminals <id>" or "portals <id>".
class EndedSessions {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(entries_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

class RecordedTerminals final : public dispatch::TerminalRegistry {
public:
    explicit RecordedTerminals(std::shared_ptr<EndedSessions> ended) : ended_(std::move(ended)) {}
    Result<void> write_input(std::string_view, std::span<const std::uint8_t>) override { return {}; }
    Result<void> resize(std::string_view, std::uint16_t, std::uint16_t) override { return {}; }
    Result<records::TerminalSessionDto> restart(std::string_view, std::uint16_t, std::uint16_t) override {
        return Unexpected(CoreError(ErrorKind::TerminalSessionExpired));
    }
    Result<void> stop(std::string_view) override { return {}; }
    void stop_poster_sessions(std::string_view poster_id) override { ended_->add("terminals " + std::string(poster_id)); }

private:
    std::shared_ptr<EndedSessions> ended_;
};

class RecordedPortals final : public dispatch::NativeAppPortalRegistry {
public:
    explicit RecordedPortals(std::shared_ptr<EndedSessions> ended) : ended_(std::move(ended)) {}
    Result<void> redock(dispatch::HostWindow&, std::string_view, const records::AppPortalBoundsDto&) override { return {}; }
    Result<void> resume(dispatch::HostWindow&, std::string_view, const records::AppPortalBoundsDto&) override { return {}; }
    void abandon(std::string_view) override {}
    void close_poster_sessions(std::string_view poster_id) override { ended_->add("portals " + std::string(poster_id)); }

private:
    std::shared_ptr<EndedSessions> ended_;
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

class SavingTest : public BoxTest {
protected:
    SavingTest() {
        // A straight wall of twelve cells along z = 8, x = 0 .. 11, in the 10 x 10 world "plain".
        for (int x = 0; x < 12; ++x) add_wall("w" + std::to_string(x), x, 8, 'h');
        auto app = std::make_shared<dispatch::ApplicationServices>();
        app->dialogs = dialogs;
        states.app = app;
        states.terminals = std::make_shared<RecordedTerminals>(ended);
        states.native_app_portals = std::make_shared<RecordedPortals>(ended);
        commands::install_still_image_transport(image_host);
    }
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

    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<ScriptedImageHost> image_host = std::make_shared<ScriptedImageHost>();
    std::shared_ptr<EndedSessions> ended = std::make_shared<EndedSessions>();
};

}  // namespace vantarel::testing
