/*
 * Downloads a video's still image and accepts it only after its header has been recognised as an
 * image. The client feeds the response to a handler that judges status, size and type first and
 * then collects the body. Each failing stage ends in an empty optional, so the reason does not
 * reach the caller.
 */
#include "commands/posters/saving/video_stills.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "url/video_links.hpp"

namespace vantarel::commands {
namespace {

// Takes a plain 200 JPEG answer of at most 2 MiB; anything else ends the request.
class StillHandler final : public internet::ResponseHandler {
public:
    Result<bool> head(const internet::ResponseHead& head) override {
        if (head.status != 200) return fail(ErrorKind::InternetWorldNetwork);
        if (head.content_length && *head.content_length > kMaxStillImageBytes)
            return fail(ErrorKind::WorldPackageTooLarge);
        const auto type = internet::visible_ascii(head.content_type);
        // A missing or unreadable type becomes empty text and fails the prefix test below, while
        // "IMAGE/JPEG; q=1" passes it.
        std::string lowered = type.value_or("");
        for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (!lowered.starts_with("image/jpeg")) return fail(ErrorKind::InternetWorldNetwork);
        // The length was checked above, so a server's claim can reserve 2 MiB at most.
        if (head.content_length) body.reserve(static_cast<std::size_t>(*head.content_length));
        return true;
    }
    Result<void> piece(util::ByteView bytes) override {
        // Counts the bytes received, because the length may be undeclared: 2,097,152 in total
        // passes, one more is refused.
        if (body.size() + bytes.size() > kMaxStillImageBytes) return fail(ErrorKind::WorldPackageTooLarge);
        body.insert(body.end(), bytes.begin(), bytes.end());
        return {};
    }

    std::vector<std::uint8_t> body;
};

}  // namespace

std::optional<rules::ValidatedImage> fetch_video_still(const internet::HttpsClient& client, std::string_view video_id) {
    const auto address = url::video_thumbnail_url(video_id);
    if (!address) return std::nullopt;
    internet::RequestOptions options;
    options.accept = kStillImageAccept;
    options.hop_limit = 1;  // a redirect is a failure
    options.connect = kStillConnectLimit;
    options.idle = kStillIdleLimit;
    StillHandler handler;
    if (!client.request(address->href(), options, handler)) return std::nullopt;
    auto image = rules::sniff_image_header(std::move(handler.body));
    if (!image) return std::nullopt;
    return std::move(image).value();
}

}  // namespace vantarel::commands
