#include "internet/world_documents.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPageAccept = ", application/json, text/html";
constexpr std::string_view kLinkedAccept = ", application/json";

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

bool is_world_document_type(std::string_view type) {
    return type.starts_with(kWorldDocumentMediaType) || type.starts_with("application/json");
}

// The attributes of one tag (its text after "<link", up to the ">"), names in lower case, values as
// written; a later repetition of a name wins.
std::map<std::string, std::string, std::less<>> tag_attributes(std::string_view tag) {
    std::map<std::string, std::string, std::less<>> attributes;
    std::size_t i = 0;
    while (i < tag.size() && !is_blank(tag[i])) ++i;  // the rest of the tag name
    while (i < tag.size()) {
        while (i < tag.size() && is_blank(tag[i])) ++i;
        if (i >= tag.size()) break;
        if (!is_name_char(tag[i])) {
            ++i;
            continue;
        }
        const std::size_t name_start = i;
        while (i < tag.size() && is_name_char(tag[i])) ++i;
        const std::string name = ascii_lower(tag.substr(name_start, i - name_start));
        std::size_t after = i;
        while (after < tag.size() && is_blank(tag[after])) ++after;
        if (after >= tag.size() || tag[after] != '=') continue;
        ++after;
        while (after < tag.size() && is_blank(tag[after])) ++after;
        if (after >= tag.size() || (tag[after] != '"' && tag[after] != '\'')) continue;
        const char quote = tag[after];
        const std::size_t close = tag.find(quote, after + 1);
        if (close == std::string_view::npos) break;
        attributes.insert_or_assign(name, std::string(tag.substr(after + 1, close - after - 1)));
        i = close + 1;
    }
    return attributes;
}

bool has_alternate_token(std::string_view rel) {
    std::size_t i = 0;
    while (i < rel.size()) {
        while (i < rel.size() && is_blank(rel[i])) ++i;
        const std::size_t start = i;
        while (i < rel.size() && !is_blank(rel[i])) ++i;
        if (i > start && ascii_lower(rel.substr(start, i - start)) == "alternate") return true;
    }
    return false;
}

bool names_world_type(std::string_view type) {
    const std::string_view essence = type.substr(0, type.find(';'));
    return essence.size() == kWorldDocumentMediaType.size() && ascii_lower(essence) == kWorldDocumentMediaType;
}

SharedBytes share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

WorldDocument document_of(Fetched fetched, Clock::time_point now) {
    WorldDocument document;
    document.fetched_at = now;
    document.url = std::move(fetched.final_url);
    document.etag = std::move(fetched.etag);
    document.length = fetched.body.size();
    document.body = share(std::move(fetched.body));
    return document;
}

}  // namespace

Result<url::Url> collect_page_link_tags(util::ByteView page, const url::Url& page_url) {
    const std::string_view text = util::as_text(page);
    if (!util::is_valid_utf8(text)) return fail(ErrorKind::InvalidInternetWorldContent);
    // Lower case only changes ASCII letters, so positions in the copy are positions in the page.
    const std::string folded = ascii_lower(text);
    std::size_t from = 0;
    for (;;) {
        const std::size_t start = folded.find("<link", from);
        if (start == std::string::npos) return fail(ErrorKind::InvalidInternetWorldContent);
        const std::size_t end = folded.find('>', start);
        if (end == std::string::npos) return fail(ErrorKind::InvalidInternetWorldContent);
        from = end + 1;
        const auto attributes = tag_attributes(text.substr(start + 1, end - start - 1));
        const auto rel = attributes.find("rel");
        const auto type = attributes.find("type");
        if (rel == attributes.end() || type == attributes.end() || !has_alternate_token(rel->second) ||
            !names_world_type(type->second))
            continue;
        const auto href = attributes.find("href");
        if (href == attributes.end()) return fail(ErrorKind::InvalidInternetWorldContent);
        auto resolved = url::parse(href->second, &page_url);
        if (!resolved) return fail(ErrorKind::InvalidInternetWorldContent);
        const auto checked = url::check_public_https_url(resolved->href());
        if (!checked) return fail(ErrorKind::InvalidInternetWorldUrl);
        auto linked = url::parse(*checked);
        if (!linked) return fail(ErrorKind::InvalidInternetWorldUrl);
        return std::move(*linked);
    }
}

Result<WorldDocument> fetch_world_document(const HttpsClient& client, FetchCache& cache, std::string_view address,
                                           Clock::time_point now, const std::atomic<bool>* cancel) {
    std::optional<WorldDocument> cached;
    {
        std::lock_guard hold(cache.lock);
        cached = cache.cache.get_response(address);
    }
    if (cached && now >= cached->fetched_at &&
        std::chrono::duration_cast<std::chrono::seconds>(now - cached->fetched_at).count() <=
            kWorldDocumentFreshSeconds)
        return std::move(*cached);

    auto parsed = url::parse(address);
    if (!parsed) return fail(ErrorKind::InvalidInternetWorldUrl);
    FetchRequest request;
    request.url = std::move(*parsed);
    if (cached) {
        auto stale_url = url::parse(cached->url);
        if (!stale_url) return fail(ErrorKind::InvalidInternetWorldUrl);
        request.url = std::move(*stale_url);
        request.if_none_match = cached->etag;
    }
    request.accept = std::string(kWorldDocumentMediaType) + std::string(kPageAccept);
    request.max_bytes = kWorldDocumentMaxBytes;
    auto outcome = client.fetch_public_resource(request, cancel);
    if (!outcome) return Unexpected(std::move(outcome).error());

    WorldDocument document;
    if (auto* not_modified = std::get_if<NotModified>(&*outcome)) {
        if (!cached) return fail(ErrorKind::InternetWorldNetwork);
        document = std::move(*cached);
        document.url = std::move(not_modified->final_url);
        document.fetched_at = now;
    } else {
        Fetched& fetched = std::get<Fetched>(*outcome);
        const std::string_view type = fetched.content_type;
        if (type.size() < 9) return fail(ErrorKind::InvalidInternetWorldContent);
        if (type.starts_with("text/html")) {
            auto page_url = url::parse(fetched.final_url);
            if (!page_url) return fail(ErrorKind::InvalidInternetWorldUrl);
            auto linked = collect_page_link_tags(util::ByteView(fetched.body), *page_url);
            if (!linked) return Unexpected(std::move(linked).error());
            FetchRequest follow;
            follow.url = std::move(*linked);
            follow.accept = std::string(kWorldDocumentMediaType) + std::string(kLinkedAccept);
            follow.max_bytes = kWorldDocumentMaxBytes;
            auto second = client.fetch_public_resource(follow, cancel);
            if (!second) return Unexpected(std::move(second).error());
            auto* linked_document = std::get_if<Fetched>(&*second);
            // A page is followed once: a page that links to another page is refused.
            if (!linked_document || !is_world_document_type(linked_document->content_type))
                return fail(ErrorKind::InvalidInternetWorldContent);
            document = document_of(std::move(*linked_document), now);
        } else if (is_world_document_type(type)) {
            document = document_of(std::move(fetched), now);
        } else {
            return fail(ErrorKind::InvalidInternetWorldContent);
        }
    }
    {
        std::lock_guard hold(cache.lock);
        cache.cache.insert_response(address, document);
    }
    return document;
}

}  // namespace vantarel::internet
