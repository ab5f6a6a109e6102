/*
 * Tests written on this fixture build the JSON arguments of a command with the small text helpers,
 * send them through ok_text() or err_text(), and compare the exact reply with one of the error
 * records or a literal. Segments are inserted with SQL, while master passwords and locks go
 * through their own commands, so only the latter reach the undo slot. Locks are refused until a
 * master password exists, so set_master() has to come before configure(). What a command left
 * behind is read straight from the tables and the log file.
 */
#pragma once
// The lock and password commands called through the dispatcher on a started workspace, with the few
// things their tests keep asking: JSON arguments, door segments, the undo slot and the error records.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/service.hpp"
#include "json/codec.hpp"
#include "storage/database/database.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::testing {

// A JSON string literal of any text.
inline std::string q(std::string_view text) { return json::to_compact(std::string(text)); }

// The error record a refusal must answer with, as compact JSON.
inline std::string error_record(std::string_view code, std::string_view message, bool retryable) {
    // Code and message pass through q(), so they may contain characters that JSON has to escape.
    // Replies are compared as whole strings, which makes the order of the keys part of the
    // expectation.
    return std::string("{\"code\":") + q(code) + ",\"message\":" + q(message) +
           ",\"retryable\":" + (retryable ? "true" : "false") + "}";
}

// Covers the question, the answer and the unlock time together; a test cannot tell from the record
// which of them was refused.
inline const std::string kInvalidDoorSettings =
    error_record("validation", "Check the room name, question, code, and unlock time.", false);
inline const std::string kInvalidMasterPasswordSettings =
    error_record("validation", "Use a master password containing between 8 and 128 characters.", false);
inline const std::string kMasterPasswordControlCharacter = error_record(
    "validation", "A master password cannot contain line breaks, tabs or other control characters.", false);
inline const std::string kWorldPasswordControlCharacter =
    error_record("validation", "A world password cannot contain line breaks, tabs or other control characters.", false);
inline const std::string kInvalidDoor = error_record("validation", "This item is not a door.", false);
inline const std::string kNotConfigured =
    error_record("validation", "Configure a master password in Settings first.", false);
inline const std::string kWrongMaster = error_record("permission_denied", "The master password is incorrect.", false);
// Also the reply for a segment that does not exist, when an answer is verified.
inline const std::string kNoLock = error_record("not_found", "This door does not have a lock.", false);
inline const std::string kCrypto =
    error_record("unsupported", "The local security data could not be processed securely.", false);
inline const std::string kCorrupt =
    error_record("unsupported", "The local Vantarel data cannot be read safely.", false);
inline const std::string kWorldPasswordRules =
    error_record("validation", "Use a world password containing between 8 and 128 characters.", false);
inline const std::string kWorldPasswordRequired =
    error_record("permission_denied", "Enter the password to open this world.", false);
inline const std::string kWrongWorldPassword =
    error_record("permission_denied", "The world password is incorrect.", false);
// The one record here that invites a retry.
inline const std::string kRevisionConflict =
    error_record("conflict", "This item changed in the meantime. Try again.", true);
inline const std::string kNotFound = error_record("not_found", "This object no longer exists.", false);

// The default master password of the helpers below. Its 13 characters lie within the permitted 8
// to 128.
inline constexpr std::string_view kMaster = "correct horse";

// The columns of one row as the fixture's rows() joins them.
inline std::vector<std::string> split_row(const std::string& row) {
    std::vector<std::string> columns;
    // Empty columns are kept: "a||b" gives "a", "" and "b", so positions stay stable. A bar inside
    // a value would shift the columns after it, so the texts in a row that is split must not
    // contain one.
    std::size_t start = 0;
    for (std::size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
        columns.push_back(row.substr(start, bar - start));
    // What follows the last bar, or the whole row if there is none; the result therefore has at
    // least one element.
    columns.push_back(row.substr(start));
    return columns;
}

class LockCommandTest : public CommandTest {
protected:
    // The answer's JSON text, failing the test when the call was rejected.
    std::string ok_text(const std::string& command, const std::string& arguments) {
        auto reply = call(command, arguments);
        // The failure does not stop the test, so the text is returned even then and the caller's
        // comparison shows what came instead.
        EXPECT_TRUE(reply.resolved) << command << " rejected: " << reply.json;
        return reply.json;
    }
    // The rejection's JSON text, failing the test when the call succeeded.
    std::string err_text(const std::string& command, const std::string& arguments) {
        auto reply = call(command, arguments);
        EXPECT_FALSE(reply.resolved) << command << " answered: " << reply.json;
        return reply.json;
    }

    // A segment of the default world; a door unless told otherwise.
    void add_segment(const std::string& id, int x, int z, std::string_view kind = "door", int span = 2,
                     int is_window = 0) {
        // The id is pasted into the statement unescaped and must not contain a single quote. The
        // default span of 2 matters: a door of span 1 is refused a lock.
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, is_window, "
            "created_at, updated_at) VALUES ('" +
            id + "', '" + world_id() + "', " + std::to_string(x) + ", " + std::to_string(z) + ", 'horizontal', '" +
            std::string(kind) + "', " + std::to_string(span) + ", " + std::to_string(is_window) + ", 0, 0)");
    }

    std::string set_master(std::string_view password, std::string_view current = {}) {
        std::string arguments = "{\"newPassword\":" + q(password);
        // An empty `current` leaves the key out instead of sending an empty string, which is the
        // form for setting the first password.
        if (!current.empty()) arguments += ",\"currentPassword\":" + q(current);
        return ok_text("set_master_password", arguments + "}");
    }

    // The defaults make a valid request, so a test names just the part it is about. The timeout is
    // a 64-bit number and can carry values outside the permitted range; values of a wrong type
    // have to be edited into the text.
    static std::string lock_arguments(std::string_view segment, std::string_view answer,
                                      std::string_view master = kMaster, std::string_view question = "Who built it?",
                                      std::int64_t timeout = 300, std::string_view side = "positive") {
        return "{\"segmentId\":" + q(segment) + ",\"lockedSide\":" + q(side) + ",\"question\":" + q(question) +
               ",\"answer\":" + q(answer) + ",\"timeoutSeconds\":" + std::to_string(timeout) +
               ",\"masterPassword\":" + q(master) + "}";
    }
    std::string configure(std::string_view segment, std::string_view answer, std::string_view master = kMaster) {
        // Uses the default question, time and side, and fails the test if the lock is refused.
        return ok_text("configure_door_lock", lock_arguments(segment, answer, master));
    }
    std::string reveal_args(std::string_view segment, std::string_view master = kMaster) {
        return "{\"segmentId\":" + q(segment) + ",\"masterPassword\":" + q(master) + "}";
    }
    std::string verify_args(std::string_view segment, std::string_view answer) {
        // No master password is sent: trying an answer does not need one.
        return "{\"segmentId\":" + q(segment) + ",\"answer\":" + q(answer) + "}";
    }

    // Every stored column of a lock, blobs in hexadecimal.
    std::string lock_row(const std::string& segment) {
        // Callers pick columns by position after split_row(), so a new column belongs at the end.
        // The hexadecimal form makes the blobs printable and keeps stray bars out of them.
        return one(
            "SELECT locked_side, question, hex(answer_salt), hex(answer_hash), hex(encrypted_answer), "
            "hex(nonce), timeout_seconds, revision, created_at, updated_at FROM door_locks "
            "WHERE segment_id = '" +
            segment + "'");
    }
    // Lets a test compare the stored salt and hash as text before and after a call.
    std::string master_columns() { return one("SELECT hex(master_salt), hex(master_hash) FROM app_preferences"); }
    // The sum notices a row whose generation went up while the number of rows stayed the same. SUM
    // over an empty table is NULL, which COALESCE turns into 0.
    std::string outbox() { return one("SELECT COUNT(*), COALESCE(SUM(generation), 0) FROM portable_workspace_outbox"); }

    // The whole diagnostics log, once the log's own thread has written every record posted so far.
    static std::string log_text() {
        // Without the flush, a text missing from the file might simply not have been written yet,
        // and a test that looks for its absence would pass too early.
        diagnostics::flush_error_records();
        std::ifstream in(process_log_file(), std::ios::binary);
        // This iterator takes every byte as it is; a formatted one would skip the white space, and
        // texts with blanks could no longer be found.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace vantarel::testing
