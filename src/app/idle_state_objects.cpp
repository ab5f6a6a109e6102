#include "app/idle_state_objects.hpp"

#include <sys/stat.h>

#include <ctime>
#include <system_error>

#include "app/document_files.hpp"
#include "platform/known_folders.hpp"

namespace vantarel::app {
namespace {

shell::SchemeResponse not_found() {
    shell::SchemeResponse response;
    response.status = 404;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
    constexpr std::string_view kBody = "Not found";
    response.body.assign(kBody.begin(), kBody.end());
    return response;
}

// A leftover session folder: a real directory (not a link) named like one, holding the marker file, and
// last changed at least a day ago. A time in the future keeps it.
bool is_stale_session_folder(const std::filesystem::path& folder, std::time_t now) {
    if (!folder.filename().string().starts_with(kInternetSessionPrefix)) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_mtime > now || now - st.st_mtime < kInternetSessionMaxAgeSeconds) return false;
    auto marker = read_small_file(folder / kInternetSessionMarkerName, kInternetSessionMarker.size());
    return marker && *marker == kInternetSessionMarker;
}

}  // namespace

shell::SchemeResponse InternetWorldService::serve(const shell::SchemeRequest&) const { return not_found(); }


std::shared_ptr<InternetWorldService> prepare_internet_session_root(const std::filesystem::path& local_data_dir,
                                                                    std::shared_ptr<dispatch::LocalAccessGate> gate) {
    const std::filesystem::path root = local_data_dir / kInternetSessionsFolder;
    (void)platform::create_private_directory(root);
    const std::time_t now = std::time(nullptr);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_stale_session_folder(it->path(), now)) continue;
        std::error_code removal;
        // remove_all removes links themselves and never descends through them.
        std::filesystem::remove_all(it->path(), removal);
    }
    return std::make_shared<InternetWorldService>(std::move(gate), root);
}

}  // namespace vantarel::app
