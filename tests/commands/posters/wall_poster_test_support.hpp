/*
 * Gives wall poster tests the exact error records they compare against and a world that already
 * has a wall to hang posters on. The fixture extends BoxTest, lays the wall cells and then puts
 * new application services holding the scripted picker into the shared states object. A test
 * queues its picker answers before sending a command and can read afterwards which file pickers
 * appeared. The session log is attached to the same states object, so a test can check it once the
 * command has run.
 */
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
#include "support/image_bytes.hpp"
#include "support/session_registries.hpp"

namespace vantarel::testing {

// Tests compare these records as whole strings, so a changed word, key order or retryable flag
// makes them fail.
inline constexpr std::string_view kInvalidPoster =
    R"({"code":"validation","message":"Check the poster title and shortcut target. Websites must use http:// or https://.","retryable":false})";
inline constexpr std::string_view kPosterNotFound =
    R"({"code":"not_found","message":"This wall poster no longer exists.","retryable":false})";
// This is the answer when a mounted box holds the wall side; an ordinary poster there gives
// kWallFaceOccupied instead.
inline constexpr std::string_view kWallHasSourcePoster =
    R"({"code":"conflict","message":"Drag the folder or file shortcut back into the world before changing this wall.","retryable":false})";
inline constexpr std::string_view kWallFaceOccupied =
    R"({"code":"conflict","message":"This side of the wall already has a poster. Choose a free wall section or the other side.","retryable":false})";
inline constexpr std::string_view kInvalidPosterPlace =
    R"({"code":"validation","message":"A poster needs 1 to 8 plain wall sections in a row, on a side that faces the room.","retryable":false})";
inline constexpr std::string_view kPosterLimitReached =
    R"({"code":"conflict","message":"This world already has the maximum of 128 wall posters.","retryable":false})";
inline constexpr std::string_view kPosterArtworkNeedsAltText =
    R"({"code":"validation","message":"Attached artwork always needs a meaningful description.","retryable":false})";
inline constexpr std::string_view kInvalidPosterArtwork =
    R"({"code":"validation","message":"Choose PNG, JPEG or WebP artwork of at most 8 MiB, 8192 pixels a side and 24 megapixels.","retryable":false})";
// This limit is a total for the world, whereas the 8 MiB above applies to a single picture.
inline constexpr std::string_view kPosterArtworkBudgetReached =
    R"({"code":"conflict","message":"The artwork of this world would exceed 64 MiB. Remove artwork from another poster first.","retryable":false})";
// The two ranges meet at the largest size: a 5 metre poster fits only with its centre at 2.7,
// since 2.7 - 2.5 = 0.2 and 2.7 + 2.5 = 5.2.
inline constexpr std::string_view kInvalidPosterSize =
    R"({"code":"validation","message":"A poster is 0.8 to 5 metres high and hangs between 0.2 and 5.2 metres above the floor.","retryable":false})";
inline constexpr std::string_view kPosterHasNoArtwork =
    R"({"code":"not_found","message":"This poster has no artwork to remove.","retryable":false})";
inline constexpr std::string_view kInvalidFile =
    R"({"code":"validation","message":"Choose an existing, readable file.","retryable":false})";
inline constexpr std::string_view kUnsupportedWallMedia =
    R"({"code":"unsupported","message":"This file cannot be displayed safely inside Vantarel. Open it with its default program instead.","retryable":false})";

// Answers file pickers from a script (none left: cancelled) and keeps each picker it was shown.
class RecordingPicker final : public platform::Dialogs {
public:
    // Answers are used in the order they were queued; an empty optional scripts a cancelled
    // picker.
    void answer(std::optional<std::filesystem::path> chosen) { answers_.push_back(std::move(chosen)); }
    // Only file pickers are recorded, so folder, save, message and confirm dialogs leave no trace
    // here.
    const std::vector<platform::PickerDialog>& shown() const { return shown_; }

    Result<platform::DialogAnswer> message(const platform::MessageDialog&) override {
        return platform::DialogAnswer::Cancelled;
    }
    bool confirm(const std::string&, const std::string&) override { return false; }
    platform::PickerAnswer pick_folder(const platform::PickerDialog&) override {
        return std::optional<std::filesystem::path>();
    }
    platform::PickerAnswer pick_save_file(const platform::PickerDialog&) override {
        return std::optional<std::filesystem::path>();
    }
    platform::PickerAnswer pick_file(const platform::PickerDialog& dialog) override {
        // Recorded before the script is consulted, so a picker that ends up cancelled is counted
        // too.
        shown_.push_back(dialog);
        if (answers_.empty()) return std::optional<std::filesystem::path>();
        // The answer must be moved out before the erase, which destroys the front element.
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
    // The members below are initialised before this body runs, so the picker already exists when
    // it is handed over, and the session log is attached before states.app is replaced.
    WallPosterTest() {
        // A straight wall of twelve cells along z = 8, x = 0 .. 11, in the 10 x 10 world "plain".
        for (int x = 0; x < 12; ++x) add_wall("w" + std::to_string(x), x, 8, 'h');
        // Only the dialogs are set here; a derived fixture adds other services, such as an opener,
        // in its own constructor.
        auto app = std::make_shared<dispatch::ApplicationServices>();
        app->dialogs = picker;
        states.app = app;
    }

    // Shared with the application services, so tests script and inspect the same object that the
    // commands use.
    std::shared_ptr<RecordingPicker> picker = std::make_shared<RecordingPicker>();
    std::shared_ptr<SessionLog> sessions = record_sessions(states);
};

}  // namespace vantarel::testing
