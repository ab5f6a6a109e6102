/*
 * Fetches a public page, its style sheets and its media, and builds the room from them.
 * fetch_website_page gets the page and hands its bytes to build_website_page_world, which keeps a
 * fixed order: the reader calls back for the style sheets, the media it listed are downloaded and
 * checked, and the room is built from what was saved. One cancel flag runs through these steps and
 * is looked at again after the long ones, because a cancelled helper may just return less.
 */
#include "internet/website/website_fetch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "internet/website/page_media_files.hpp"
#include "internet/website/page_text.hpp"
#include "platform/durable_files.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet::website {
namespace {

using records::InternetContentKind;

Unexpected<CoreError> cancelled() { return Unexpected(CoreError(ErrorKind::InternetWorldLoadCancelled)); }

// This only asks the server for a type; required_class is what holds a saved file to its kind, so
// a new PageMediaKind needs a case in both. The return after the switch covers values outside the
// enumeration.
std::string_view accept_for(PageMediaKind kind) {
    switch (kind) {
    case PageMediaKind::Icon:
    case PageMediaKind::Image: return "image/*";
    case PageMediaKind::Document: return "application/pdf";
    case PageMediaKind::Audio: return "audio/*";
    case PageMediaKind::Video: return "video/*";
    }
    return "image/*";
}

InternetContentKind required_class(PageMediaKind kind) {
    switch (kind) {
    case PageMediaKind::Icon:
    case PageMediaKind::Image: return InternetContentKind::Image;
    case PageMediaKind::Document: return InternetContentKind::Pdf;
    case PageMediaKind::Audio: return InternetContentKind::Audio;
    case PageMediaKind::Video: return InternetContentKind::Video;
    }
    return InternetContentKind::Image;
}

// One resource into memory; anything but a fetched body is a failure of that resource.
Result<Fetched> fetch(const HttpsClient& client, const url::Url& url, std::string_view accept, std::uint64_t max_bytes,
                      const std::atomic<bool>& cancel) {
    auto outcome =
        VANTAREL_TRY(client.fetch_public_resource({url, std::string(accept), max_bytes, std::nullopt}, &cancel));
    if (auto* fetched = std::get_if<Fetched>(&outcome)) return std::move(*fetched);
    return Unexpected(CoreError(ErrorKind::InternetWorldNetwork));
}

// A view into `bytes`, not a copy: the vector must stay alive and unchanged while the text is in
// use.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Position 3 with "png" gives "asset-03.png". The position is the medium's index on the page, so
// names stay unique and a dropped medium leaves a gap.
std::string asset_file_name(std::size_t position, std::string_view extension) {
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", position);
    return "asset-" + std::string(number) + "." + std::string(extension);
}

std::vector<FetchedStyleSheet> fetch_style_sheets(const WebsiteFetchServices& services,
                                                  std::span<const std::string> links, const std::atomic<bool>& cancel) {
    std::vector<FetchedStyleSheet> sheets;
    for (const auto& link : links) {
        // Stops with the sheets gathered so far; build_website_page_world checks the flag itself
        // after the read.
        if (cancel.load()) break;
        auto url = url::parse(link);
        if (!url) continue;
        auto sheet = fetch(*services.client, *url, kStyleSheetAccept, kStyleSheetMaxBytes, cancel);
        // A prefix test, since the type may carry parameters such as "; charset=utf-8".
        if (!sheet || !sheet->content_type.starts_with("text/css") || !util::is_valid_utf8(as_text(sheet->body)))
            continue;
        // Kept in link order, which the cascade relies on: later rules win ties.
        sheets.push_back({std::move(sheet->final_url), std::string(as_text(sheet->body))});
    }
    return sheets;
}

std::vector<DownloadedPageMedium> download_media(const WebsiteFetchServices& services, const ConvertedPage& page,
                                                 const std::filesystem::path& session_folder,
                                                 const std::atomic<bool>& cancel) {
    std::vector<DownloadedPageMedium> saved;
    const auto folder = session_folder / kAssetFolderName;
    // A plain create: a folder already there is not used.
    if (::mkdir(folder.c_str(), 0700) != 0) return saved;
    std::uint64_t saved_bytes = 0;
    // The limit of 24 bounds the candidates tried, not the files saved, so failures use up places
    // too.
    for (std::size_t i = 0; i < page.media.size() && i < kMaxPageAssets; ++i) {
        // The budget test keeps the subtraction below from wrapping and the limit above zero.
        // Three files of 33,554,432 bytes fill the budget exactly; with 90,000,000 saved the next
        // limit is 10,663,296.
        if (cancel.load() || saved_bytes >= kAssetBudgetBytes) break;
        const PageMedia& candidate = page.media[i];
        auto url = url::parse(candidate.url);
        if (!url) continue;
        auto body = fetch(*services.client, *url, accept_for(candidate.kind),
                          std::min(kAssetMaxBytes, kAssetBudgetBytes - saved_bytes), cancel);
        if (!body) continue;
        auto answered = url::parse(body->final_url);
        if (!answered) continue;
        // The extension is chosen with the address that answered, which after a redirect can
        // differ from the one on the page.
        const auto extension = services.reader.media_extension(candidate.kind, *answered, body->content_type);
        if (!extension) continue;
        const auto path = folder / asset_file_name(i, *extension);
        if (!platform::create_file_durably(path, as_text(body->body), 0600)) continue;
        const std::uint64_t size = body->body.size();
        body->body = {};  // the bytes are on disk now
        // The check works on the saved file, so the file is written first and removed again when
        // its content is not of the listed kind, for example an image listed as a document.
        // Rejected files cost no budget.
        auto detected = services.reader.validate_media(path, size);
        if (!detected || detected->kind != required_class(candidate.kind)) {
            ::unlink(path.c_str());
            continue;
        }
        saved_bytes = std::min(kAssetBudgetBytes, saved_bytes + size);
        DownloadedPageMedium medium;
        medium.title = candidate.title;
        medium.asset_id = util::Uuid::new_v7().to_string();
        medium.path = path;
        medium.media_type = std::string(detected->media_type);
        medium.alt = candidate.alt;
        medium.size = size;
        medium.kind = candidate.kind;
        medium.detected = *detected;
        saved.push_back(std::move(medium));
    }
    return saved;
}

}  // namespace

Result<WebsiteFallbackWorld> fetch_website_page(const WebsiteFetchServices& services, const url::Url& page_url,
                                                std::string_view target_text,
                                                const std::filesystem::path& session_folder,
                                                const std::atomic<bool>& cancel) {
    if (cancel.load()) return cancelled();
    auto page = VANTAREL_TRY(fetch(*services.client, page_url, kPageAccept, kPageMaxBytes, cancel));
    if (cancel.load()) return cancelled();
    if (!page.content_type.starts_with("text/html") && !page.content_type.starts_with("application/xhtml+xml"))
        return Unexpected(CoreError(ErrorKind::InvalidInternetWorldContent));
    auto answered = url::parse(page.final_url);
    // From here on the address that answered counts as the page's own; the requested one stands in
    // when it does not parse.
    return build_website_page_world(services, std::move(page.body), answered ? *answered : page_url, target_text,
                                    session_folder, cancel);
}

Result<WebsiteFallbackWorld> build_website_page_world(const WebsiteFetchServices& services,
                                                      std::vector<std::uint8_t> page_bytes, const url::Url& page_url,
                                                      std::string_view target_text,
                                                      const std::filesystem::path& session_folder,
                                                      const std::atomic<bool>& cancel) {
    // Captures by reference, so the reader may call it during the read but must not keep it.
    const auto fetch_sheets = [&](std::span<const std::string> links) {
        return fetch_style_sheets(services, links, cancel);
    };
    const ConvertedPage converted =
        VANTAREL_TRY(services.reader.read(as_text(page_bytes), page_url, fetch_sheets, &cancel));
    // The flag may have cut the style sheets short, and likewise the media below; without these
    // checks a cancelled load could yield a half-filled room.
    if (cancel.load()) return cancelled();
    page_bytes = {};  // the media downloads need the memory more
    const auto media = download_media(services, converted, session_folder, cancel);
    if (cancel.load()) return cancelled();
    return build_website_fallback_world(session_folder, target_text, page_url, converted, media, services.media_base);
}

Result<WebsiteSession> convert_website_session(const WebsiteFetchServices& services, std::string_view address,
                                               const url::Url& page_url, const std::filesystem::path& session_folder,
                                               const std::shared_ptr<std::atomic<bool>>& cancel) {
    // Stands in when the caller passed no flag, so the steps below can take a reference instead of
    // testing a pointer.
    const std::atomic<bool> never{false};
    const auto world =
        VANTAREL_TRY(fetch_website_page(services, page_url, address, session_folder, cancel ? *cancel : never));
    return WebsiteSession{website_session(world), world.view};
}

PageReading program_page_reading(std::filesystem::path reader_program) {
    // Shared because std::function copies its target: copies of the PageReading use one reader,
    // which lives until the last of them is gone.
    const auto reader = std::make_shared<const PageReader>(std::move(reader_program));
    PageReading reading;
    reading.read = [reader](std::string_view page, const url::Url& page_url, const StyleSheetFetch& fetch_sheets,
                            const std::atomic<bool>* cancel) {
        return reader->read_public_page(page, page_url, fetch_sheets, cancel);
    };
    reading.media_extension = classify_linked_media_extension;
    reading.validate_media = validate_downloaded_page_media;
    return reading;
}

WebsitePageConversion website_page_conversion(WebsiteFetchServices services) {
    // The closure owns the services, so the conversion can outlive this call.
    return [services = std::move(services)](const WebsitePageRequest& request) -> Result<InternetWorldSession> {
        auto converted = VANTAREL_TRY(convert_website_session(services, request.address, request.page_url,
                                                              request.session_folder, request.cancel));
        // Copied first and moved second; the other way round the session's view would be copied
        // from a moved-from record.
        converted.session.view = converted.view;
        converted.session.record = std::move(converted.view);
        return std::move(converted.session);
    };
}

}  // namespace vantarel::internet::website
