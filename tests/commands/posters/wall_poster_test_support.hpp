#pragma once
// Wall posters through the dispatcher: a straight wall of single cells, a scripted file picker, the
// session registries that record whose sessions ended, image files built byte by byte (only their
// structure is read, so a few header bytes stand for a picture of any size), and the error records the
// interface receives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/boxes/placement/box_test_support.hpp"
#include "dispatch/state_objects.hpp"
#include "platform/dialogs.hpp"
#include "support/session_registries.hpp"

namespace vantarel::testing {

inline constexpr std::string_view kInvalidPoster =
    R"({"code":"validation","message":"Check the poster title and shortcut target. Websites must use http:// or https://.","retryable":false})";
inline constexpr std::string_view kPosterNotFound =
    R"({"code":"not_found","message":"This wall poster no longer exists.","retryable":false})";
inline constexpr std::string_view kWallHasSourcePoster =
    R"({"code":"conflict","message":"Drag the folder or file shortcut back into the world before changing this wall.","retryable":false})";
inline constexpr std::string_view kInvalidFile =
    R"({"code":"validation","message":"Choose an existing, readable file.","retryable":false})";
inline constexpr std::string_view kUnsupportedWallMedia =
    R"({"code":"unsupported","message":"This file cannot be displayed safely inside Vantarel. Open it with its default Windows program instead.","retryable":false})";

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
inline std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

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

class WallPosterTest : public BoxTest {
protected:
    WallPosterTest() {
        // A straight wall of twelve cells along z = 8, x = 0 .. 11, in the 10 x 10 world "plain".
        for (int x = 0; x < 12; ++x) add_wall("w" + std::to_string(x), x, 8, 'h');
        auto app = std::make_shared<dispatch::ApplicationServices>();
        app->dialogs = picker;
        states.app = app;
    }

    std::shared_ptr<RecordingPicker> picker = std::make_shared<RecordingPicker>();
    std::shared_ptr<SessionLog> sessions = record_sessions(states);
};

}  // namespace vantarel::testing
