#pragma once
// Posters hung by hand on a straight wall, the picker and session registries their commands reach, image
// files built byte by byte (only their structure is read, so a few header bytes stand for a picture of
// any size), and the error records the interface receives.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/boxes/placement/box_test_support.hpp"
#include "dispatch/state_objects.hpp"
#include "platform/dialogs.hpp"

namespace vantarel::testing {

inline constexpr std::string_view kInvalidPoster =
    R"({"code":"validation","message":"Check the poster title and shortcut target. Websites must use http:// or https://.","retryable":false})";
inline constexpr std::string_view kPosterNotFound =
    R"({"code":"not_found","message":"This wall poster no longer exists.","retryable":false})";
inline constexpr std::string_view kInvalidFile =
    R"({"code":"validation","message":"Choose an existing, readable file.","retryable":false})";
inline constexpr std::string_view kUnsupportedWallMedia =
    R"({"code":"unsupported","message":"This file cannot be displayed safely inside Vantarel. Open it with its default Windows program instead.","retryable":false})";
inline constexpr std::string_view kLocalAccessBlocked =
    R"({"code":"permission_denied","message":"Local Vantarel data and native actions are unavailable while an internet world is active.","retryable":false})";

using Bytes = std::vector<std::uint8_t>;

namespace images {

inline void put_be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void put_le(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A PNG of the given size; `total` > 0 pads its one data chunk so that the file has exactly that many
// bytes (at least 57).
inline Bytes png(std::uint32_t width, std::uint32_t height, std::size_t total = 0) {
    constexpr std::size_t kFrame = 8 + 25 + 12 + 12;  // signature, IHDR, empty IDAT, IEND
    const std::size_t data = total > kFrame ? total - kFrame : 4;
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    put_be32(b, 13);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    put_be32(b, width);
    put_be32(b, height);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    put_be32(b, 0);
    put_be32(b, static_cast<std::uint32_t>(data));
    b.insert(b.end(), {'I', 'D', 'A', 'T'});
    b.resize(b.size() + data, 0);
    put_be32(b, 0);
    put_be32(b, 0);
    b.insert(b.end(), {'I', 'E', 'N', 'D'});
    put_be32(b, 0);
    return b;
}

// A baseline JPEG: start of image, one frame header, end of image.
inline Bytes jpeg(std::uint16_t width, std::uint16_t height) {
    return Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, static_cast<std::uint8_t>(height >> 8),
                 static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                 static_cast<std::uint8_t>(width), 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
}

// An extended WebP: its canvas size in the VP8X chunk.
inline Bytes webp(std::uint32_t width, std::uint32_t height) {
    Bytes b{'R', 'I', 'F', 'F'};
    put_le(b, 22, 4);
    b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'});
    put_le(b, 10, 4);
    put_le(b, 0, 4);
    put_le(b, width - 1, 3);
    put_le(b, height - 1, 3);
    return b;
}

inline Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace images

// Answers file pickers from a script (none left: cancelled) and keeps each picker it was shown.
class RecordingPicker final : public platform::Dialogs {
public:
    void answer(std::optional<std::filesystem::path> chosen) { answers_.push_back(std::move(chosen)); }
    const std::vector<platform::PickerDialog>& shown() const { return shown_; }

    platform::DialogAnswer message(const platform::MessageDialog&) override { return platform::DialogAnswer::Cancelled; }
    bool confirm(const std::string&, const std::string&) override { return false; }
    std::optional<std::filesystem::path> pick_folder(const platform::PickerDialog&) override { return std::nullopt; }
    std::optional<std::filesystem::path> pick_save_file(const platform::PickerDialog&) override { return std::nullopt; }
    std::optional<std::filesystem::path> pick_file(const platform::PickerDialog& dialog) override {
        shown_.push_back(dialog);
        if (answers_.empty()) return std::nullopt;
        auto next = std::move(answers_.front());
        answers_.erase(answers_.begin());
        return next;
    }

private:
    std::vector<std::optional<std::filesystem::path>> answers_;
    std::vector<platform::PickerDialog> shown_;
};

// Both registries in one: every poster whose sessions were ended, in order, as "terminals <id>" or
// "portals <id>".
class SessionLog {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

class LoggedTerminals final : public dispatch::TerminalRegistry {
public:
    explicit LoggedTerminals(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}
    Result<void> write_input(std::string_view, std::span<const std::uint8_t>) override { return {}; }
    Result<void> resize(std::string_view, std::uint16_t, std::uint16_t) override { return {}; }
    Result<records::TerminalSessionDto> restart(std::string_view, std::uint16_t, std::uint16_t) override {
        return Unexpected(CoreError(ErrorKind::TerminalSessionExpired));
    }
    Result<void> stop(std::string_view) override { return {}; }
    void stop_poster_sessions(std::string_view poster_id) override { log_->add("terminals " + std::string(poster_id)); }

private:
    std::shared_ptr<SessionLog> log_;
};

class LoggedPortals final : public dispatch::NativeAppPortalRegistry {
public:
    explicit LoggedPortals(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}
    Result<void> redock(dispatch::HostWindow&, std::string_view, const records::AppPortalBoundsDto&) override { return {}; }
    Result<void> resume(dispatch::HostWindow&, std::string_view, const records::AppPortalBoundsDto&) override { return {}; }
    void abandon(std::string_view) override {}
    void close_poster_sessions(std::string_view poster_id) override { log_->add("portals " + std::string(poster_id)); }

private:
    std::shared_ptr<SessionLog> log_;
};

class ShownInternetWorld final : public dispatch::RemoteWorldService {
public:
    std::uint64_t loads_in_progress() const override { return 0; }
    dispatch::InternetSessionSlot session_slot() const override { return dispatch::InternetSessionSlot::Open; }
};

class PosterCommandTest : public BoxTest {
protected:
    PosterCommandTest() {
        // A straight wall of twelve cells along z = 8, x = 0 .. 11.
        for (int x = 0; x < 12; ++x) add_wall("w" + std::to_string(x), x, 8, 'h');
        auto app = std::make_shared<dispatch::ApplicationServices>();
        app->dialogs = picker;
        states.app = app;
        states.terminals = std::make_shared<LoggedTerminals>(sessions);
        states.native_app_portals = std::make_shared<LoggedPortals>(sessions);
        std::filesystem::create_directories(files);
    }

    // An ordinary poster on `cells` faces from `segment`, with an alternative text unless told otherwise.
    void add_poster(const std::string& id, const std::string& segment, int cells = 1, bool alt_text = true,
                    const std::string& kind = "display") {
        exec("INSERT INTO wall_posters (id, segment_id, side, kind, title, alt_text, created_at, updated_at) "
             "VALUES ('" + id + "', '" + segment + "', 'positive', '" + kind + "', 'Poster', " +
             (alt_text ? "'A picture'" : "NULL") + ", 1, 1)");
        const int first = std::stoi(segment.substr(1));
        for (int i = 0; i < cells; ++i)
            exec("INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES "
                 "('normal', '" + id + "', 'w" + std::to_string(first + i) + "', 'positive', " + std::to_string(i) + ")");
    }

    // A box of a file source hung on the wall; answers the mounted poster's id.
    std::string add_mounted(const std::string& box, const std::string& file_name, const std::string& segment,
                            const std::string& source_kind = "file") {
        add_box(box, 2, 0, 2);
        exec("UPDATE folder_sources SET source_kind = '" + source_kind + "', display_name = '" + file_name +
             "' WHERE id = 'src-" + box + "'");
        answer("mount_box_on_wall", R"({"boxId":")" + box + R"(","segmentId":")" + segment +
                                        R"(","side":"positive","rotationQuarterTurns":0,"revision":1})");
        return one("SELECT id FROM source_wall_posters WHERE box_id = '" + box + "'");
    }

    // Artwork stored directly: `size` zero bytes said to be a 1 x 1 PNG.
    void add_artwork(const std::string& id, const std::string& owner, const std::string& poster, std::int64_t size) {
        exec("INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
             "bytes, created_at, updated_at) VALUES ('" + id + "', '" + owner + "', '" + poster + "', 'image/png', " +
             std::to_string(size) + ", randomblob(32), 1, 1, zeroblob(" + std::to_string(size) + "), 1, 1)");
    }

    std::filesystem::path write_file(const std::string& name, const Bytes& bytes) {
        const auto path = files / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string poster_args(const std::string& poster, std::int64_t revision) {
        return R"({"posterId":")" + poster + R"(","expectedRevision":)" + std::to_string(revision) + "}";
    }

    std::string revision_of(const std::string& table, const std::string& poster) {
        return one("SELECT revision FROM " + table + " WHERE id = '" + poster + "'");
    }

    std::shared_ptr<RecordingPicker> picker = std::make_shared<RecordingPicker>();
    std::shared_ptr<SessionLog> sessions = std::make_shared<SessionLog>();
    std::filesystem::path files = dir.path() / "pictures";
};

}  // namespace vantarel::testing
