// Door locks through the dispatcher: configuring, removing, testing and revealing an answer, and the
// promise behind them all: the answer is never stored, shown or logged in the clear, except that
// reveal_door_answer hands it to whoever knows the master password.

#include <cctype>
#include <string>
#include <vector>

#include "lock_test_support.hpp"
#include "storage/worlds/worlds.hpp"
#include "util/hex.hpp"

namespace vantarel::testing {
namespace {

class DoorLockTest : public LockCommandTest {
protected:
    // The door is inserted with SQL and leaves no undo entry, but the master password is set
    // through its command. The undo label therefore reads "Change master password" until a lock
    // command succeeds, and the tests of refused calls rely on that.
    void SetUp() override {
        add_segment("door-1", 4, 4);
        set_master(kMaster);
    }
};

TEST_F(DoorLockTest, ConfiguresALockAndAnswersItsRecordWithoutTheAnswer) {
    const std::string body =
        ok_text("configure_door_lock", lock_arguments("door-1", "  Ada Lovelace \t", kMaster, "  Who built it?  ", 45));
    EXPECT_EQ(body, R"({"segmentId":"door-1","lockedSide":"positive","question":"Who built it?","timeoutSeconds":45,)"
                    R"("revision":1})");
    EXPECT_EQ(undo_label(), "Configure door lock");

    // The ciphertext is 16 bytes longer than the text it hides. The trimmed answer has 12
    // characters, giving 28; had the four surrounding blanks been stored too, it would be 32. The
    // fourth and fifth columns are the revision and the comparison of the two times, which are
    // equal for a new lock.
    EXPECT_EQ(one("SELECT locked_side, question, timeout_seconds, revision, created_at = updated_at, "
                  "length(answer_salt), length(answer_hash), length(nonce), length(encrypted_answer) "
                  "FROM door_locks WHERE segment_id = 'door-1'"),
              "positive|Who built it?|45|1|1|16|32|12|" + std::to_string(std::string("Ada Lovelace").size() + 16));
    // Stored trimmed, revealed trimmed.
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-1")), R"("Ada Lovelace")");
}

TEST_F(DoorLockTest, TheAnswerAppearsNowhereButInTheReveal) {
    const std::string answer = "Grace Hopper";
    configure("door-1", answer);
    std::string answer_hex = util::hex_lower(answer);
    // SQLite's hex() writes capital letters, so a lower-case needle could miss an answer that is
    // there. The cast keeps toupper defined for bytes above 127.
    for (char& c : answer_hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const std::string row = lock_row("door-1");
    EXPECT_EQ(row.find(answer), std::string::npos) << row;
    EXPECT_EQ(row.find(answer_hex), std::string::npos) << row;
    // Both operands are blobs, which makes instr compare bytes instead of text.
    EXPECT_EQ(one("SELECT COUNT(*) FROM door_locks WHERE instr(encrypted_answer, CAST('" + answer + "' AS BLOB)) > 0"),
              "0");

    // The world view the interface draws from carries the question only.
    auto view = storage::load_world_view(db(), world_id());
    ASSERT_TRUE(view) << view.error().log_text();
    const std::string view_json = json::to_compact(*view);
    // Shows that the lock really is in the view; otherwise the missing answer below would say
    // nothing. The pattern stops after the question, so it does not depend on the fields that
    // follow.
    EXPECT_NE(view_json.find(R"({"segmentId":"door-1","lockedSide":"positive","question":"Who built it?")"),
              std::string::npos);
    EXPECT_EQ(view_json.find(answer), std::string::npos);

    // A wrong master password gets nothing; neither secret reaches the log, not even from the refusals.
    EXPECT_EQ(err_text("reveal_door_answer", reveal_args("door-1", "correct horse ")), kWrongMaster);
    // The right answer travels with a wrong master password, so the log check below also covers a
    // secret that arrived in a refused call.
    EXPECT_EQ(err_text("configure_door_lock", lock_arguments("door-1", "Grace Hopper", "not the master")),
              kWrongMaster);
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-1")), q(answer));
    // Read after the last call, so that the records of all the calls above are in the text.
    const std::string log = log_text();
    EXPECT_EQ(log.find(answer), std::string::npos);
    // This also covers the mistyped password with a blank at its end, since that contains the real
    // one.
    EXPECT_EQ(log.find(kMaster), std::string::npos);
    EXPECT_EQ(log.find("not the master"), std::string::npos);
}

TEST_F(DoorLockTest, VerifyTestsTheAnswerExactlyAsTyped) {
    configure("door-1", "Open Sesame");
    // Only configuring trims. What is typed at the door is compared as it stands, so blanks at the
    // ends, doubled blanks and a different case all count as wrong.
    const struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"Open Sesame", "true"}, {" Open Sesame", "false"}, {"Open Sesame ", "false"}, {"open sesame", "false"},
        {"", "false"},           {"Open  Sesame", "false"},
    };
    // A wrong answer is an ordinary result, false, and not a refusal; only a missing lock is
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(ok_text("verify_door_answer", verify_args("door-1", c.typed)), c.expected) << '"' << c.typed << '"';
    // No segment has this id. Verifying reports a missing lock here, whereas configuring an
    // unknown segment reports that it is not a door.
    EXPECT_EQ(err_text("verify_door_answer", verify_args("door-2", "Open Sesame")), kNoLock);
    // A read: nothing is taken for undo.
    EXPECT_EQ(undo_label(), "Configure door lock");
}

TEST_F(DoorLockTest, ReconfiguringReplacesEverySecretAndKeepsTheCreationTime) {
    configure("door-1", "same answer");
    // Both times are moved far into the past. Otherwise the two calls could fall so close together
    // that a kept time and a renewed one look the same.
    exec("UPDATE door_locks SET created_at = 5, updated_at = 5");
    const std::string before = lock_row("door-1");
    const std::string body =
        ok_text("configure_door_lock", lock_arguments("door-1", "same answer", kMaster, "Again?", 30, "negative"));
    // The revision goes from 1 to 2: the existing lock is changed, not deleted and made anew.
    EXPECT_EQ(body, R"({"segmentId":"door-1","lockedSide":"negative","question":"Again?","timeoutSeconds":30,)"
                    R"("revision":2})");
    EXPECT_EQ(one("SELECT created_at, updated_at > 5 FROM door_locks"), "5|1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM door_locks"), "1");
    // Salt, hash, ciphertext and nonce are all drawn anew, even for an unchanged answer.
    const auto old_columns = split_row(before);
    const auto new_columns = split_row(lock_row("door-1"));
    // Positions in lock_row(): 2 is the salt, 3 the hash, 4 the ciphertext and 5 the nonce.
    for (int column : {2, 3, 4, 5}) EXPECT_NE(old_columns[column], new_columns[column]) << "column " << column;
    EXPECT_EQ(ok_text("verify_door_answer", verify_args("door-1", "same answer")), "true");
}

TEST_F(DoorLockTest, QuestionAnswerAndUnlockTimeRules) {
    const std::string long_160(160, 'q');
    std::string accented_160;
    for (int i = 0; i < 160; ++i) accented_160 += "\u00e9";  // 320 bytes, 160 characters
    // The limit of 160 counts characters, not bytes, and holds for question and answer alike. The
    // time may run from 30 to 86,400 seconds, both included. Trimming comes before the checks, so
    // a text of blanks only, even wide or non-breaking ones, counts as empty, and a control
    // character is refused only if it remains inside the text.
    const struct {
        std::string question;
        std::string answer;
        std::int64_t timeout;
        bool accepted;
    } cases[] = {
        {long_160, "a", 300, true},
        {accented_160, accented_160, 300, true},
        {long_160 + "q", "a", 300, false},
        {"q", long_160 + "a", 300, false},
        {"   ", "a", 300, false},
        {"q", "\u3000\u00a0", 300, false},
        {"two\tparts", "a", 300, false},
        {"q", "two\u0085parts", 300, false},
        {"q", "bell\u0007", 300, false},
        {"\tq\u0085", "\u0085a\t", 300, true},  // trimmed away at the ends like spaces
        {"q", "a", 30, true},
        {"q", "a", 86'400, true},
        {"q", "a", 29, false},
        {"q", "a", 86'401, false},
        {"q", "a", -1, false},
    };
    for (const auto& c : cases) {
        // All cases use the same door: an accepted one replaces the lock of the case before, a
        // refused one must leave it alone.
        auto reply = call("configure_door_lock", lock_arguments("door-1", c.answer, kMaster, c.question, c.timeout));
        EXPECT_EQ(reply.resolved, c.accepted) << c.question.substr(0, 12) << " / " << c.timeout << ": " << reply.json;
        if (!c.accepted) {
            // One record serves every broken rule, so the caller is not told which field was
            // wrong.
            EXPECT_EQ(reply.json, kInvalidDoorSettings);
        }
    }
    // The last accepted case is the one with 86,400 seconds, and its answer has outlasted the
    // refused cases that follow it.
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-1")), R"("a")");
}

TEST_F(DoorLockTest, ArgumentsThatDoNotDecodeRejectTheCallBeforeTheBody) {
    const std::string base = lock_arguments("door-1", "a");
    // Swaps the value of one key in otherwise valid arguments: for "timeoutSeconds" the text from
    // the colon to the next comma, 300, becomes 300.5. The key must occur in the base text, and
    // the old value may contain neither a comma nor a closing brace.
    const auto with = [&](const std::string& key, const std::string& value) {
        std::string arguments = base;
        const std::string marker = "\"" + key + "\":";
        const auto at = arguments.find(marker) + marker.size();
        const auto end = arguments.find_first_of(",}", at);
        return arguments.replace(at, end - at, value);
    };
    // 2147483648 is one more than a signed 32-bit integer can hold. The last entry leaves
    // timeoutSeconds out. Values such as -1 or 86401 do not belong here: they decode, and are
    // refused later with the error record for door settings.
    const std::vector<std::string> rejected = {
        with("lockedSide", q("north")),
        with("timeoutSeconds", "300.5"),
        with("timeoutSeconds", "2147483648"),
        with("timeoutSeconds", q("300")),
        with("answer", "null"),
        R"({"segmentId":"door-1","lockedSide":"positive","question":"q",)"
        R"("answer":"a","masterPassword":"correct horse"})",
    };
    for (const auto& arguments : rejected) {
        auto reply = call("configure_door_lock", arguments);
        EXPECT_FALSE(reply.resolved) << arguments;
        // A plain text naming the command, not an error record.
        EXPECT_EQ(reply.json.front(), '"') << reply.json;
        EXPECT_NE(reply.json.find("configure_door_lock"), std::string::npos) << reply.json;
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM door_locks"), "0");
    // The entry left by SetUp: a call that fails to decode does not touch the undo slot.
    EXPECT_EQ(undo_label(), "Change master password");
}

TEST_F(DoorLockTest, RefusalsComeInTheirOrder) {
    // Each of these misses one condition: a plain wall, a wall marked as a window, and a door of
    // span 1 where the lockable "door-1" has span 2.
    add_segment("wall-1", 10, 10, "wall", 1);
    add_segment("window-1", 12, 10, "wall", 1, 1);
    add_segment("door-short", 14, 10, "door", 1);

    // The door itself is checked last, after the texts and the master password.
    for (const char* segment : {"wall-1", "window-1", "door-short", "nothing-here"})
        EXPECT_EQ(err_text("configure_door_lock", lock_arguments(segment, "a")), kInvalidDoor) << segment;
    // The segment does not exist, yet the password is what gets refused, so without the master
    // password the reply does not reveal whether there is such a door.
    EXPECT_EQ(err_text("configure_door_lock", lock_arguments("nothing-here", "a", "wrong master")), kWrongMaster);
    EXPECT_EQ(err_text("configure_door_lock", lock_arguments("door-1", "a", "correct horse ")), kWrongMaster);
    EXPECT_EQ(err_text("remove_door_lock", reveal_args("door-1", "wrong master")), kWrongMaster);
    // "door-1" has no lock at this point. With a wrong password that stays hidden; the next line,
    // with the right one, is told.
    EXPECT_EQ(err_text("reveal_door_answer", reveal_args("door-1", "wrong master")), kWrongMaster);
    EXPECT_EQ(err_text("reveal_door_answer", reveal_args("door-1")), kNoLock);
    EXPECT_EQ(one("SELECT COUNT(*) FROM door_locks"), "0");
    // None of the refusals above replaced the undo entry.
    EXPECT_EQ(undo_label(), "Change master password");
}

TEST_F(LockCommandTest, WithoutAMasterPasswordNoLockCanBeMade) {
    // This test uses the base fixture, whose SetUp sets no master password.
    add_segment("door-1", 4, 4);
    // The texts are checked before the master password.
    EXPECT_EQ(err_text("configure_door_lock", lock_arguments("door-1", "a", kMaster, "")), kInvalidDoorSettings);
    EXPECT_EQ(err_text("configure_door_lock", lock_arguments("door-1", "a")), kNotConfigured);
    // There is no lock to remove or reveal either, but the missing master password is reported
    // first.
    EXPECT_EQ(err_text("remove_door_lock", reveal_args("door-1")), kNotConfigured);
    EXPECT_EQ(err_text("reveal_door_answer", reveal_args("door-1")), kNotConfigured);
    EXPECT_EQ(undo_label(), "(none)");
}

TEST_F(DoorLockTest, RemovingALock) {
    configure("door-1", "a");
    EXPECT_EQ(err_text("remove_door_lock", reveal_args("door-1", "wrong master")), kWrongMaster);
    EXPECT_EQ(one("SELECT COUNT(*) FROM door_locks"), "1");

    // Success has nothing to return and answers with the JSON value null.
    EXPECT_EQ(ok_text("remove_door_lock", reveal_args("door-1")), "null");
    EXPECT_EQ(one("SELECT COUNT(*) FROM door_locks"), "0");
    EXPECT_EQ(undo_label(), "Remove door lock");

    // A second removal finds nothing and keeps the real undo entry.
    EXPECT_EQ(err_text("remove_door_lock", reveal_args("door-1")), kNoLock);
    EXPECT_EQ(undo_label(), "Remove door lock");
    undo();
    // The undo brought back a working lock, with the salt and hash that the answer is tested
    // against.
    EXPECT_EQ(ok_text("verify_door_answer", verify_args("door-1", "a")), "true");
}

TEST_F(DoorLockTest, DeletingTheDoorDeletesItsLock) {
    configure("door-1", "a");
    // The door is removed with plain SQL, so the lock has to go without the help of any command.
    exec("DELETE FROM plan_segments WHERE id = 'door-1'");
    EXPECT_EQ(err_text("verify_door_answer", verify_args("door-1", "a")), kNoLock);
}

TEST_F(DoorLockTest, AChangedOrMovedCiphertextFailsAuthentication) {
    add_segment("door-2", 8, 4);
    configure("door-1", "first");
    configure("door-2", "second");

    // One bit of the stored ciphertext flipped.
    std::string flipped = one("SELECT hex(encrypted_answer) FROM door_locks WHERE segment_id = 'door-1'");
    const char digits[] = "0123456789ABCDEF";
    // Flipping the lowest bit of the last hexadecimal digit swaps neighbours, such as A with B or
    // 7 with 6. The length stays the same, so only the content can give the change away. The table
    // has capitals because hex() writes them.
    flipped.back() = digits[(std::string_view(digits).find(flipped.back())) ^ 1];
    exec("UPDATE door_locks SET encrypted_answer = X'" + flipped + "' WHERE segment_id = 'door-1'");
    EXPECT_EQ(err_text("reveal_door_answer", reveal_args("door-1")), kCrypto);

    // Another door's ciphertext and nonce: the segment id is authenticated with them.
    exec(
        "UPDATE door_locks SET (encrypted_answer, nonce) = (SELECT encrypted_answer, nonce FROM door_locks "
        "WHERE segment_id = 'door-2') WHERE segment_id = 'door-1'");
    // Ciphertext and nonce were copied together from one row and still belong to each other; what
    // no longer fits is the door they are stored under.
    EXPECT_EQ(err_text("reveal_door_answer", reveal_args("door-1")), kCrypto);
    // The same pair opens under its own door, which shows that the copied data was intact.
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-2")), R"("second")");
    // Answers are tested by their hash, which neither change touched.
    EXPECT_EQ(ok_text("verify_door_answer", verify_args("door-1", "first")), "true");
}

TEST_F(DoorLockTest, UndoRestoresThePreviousLockByteForByte) {
    configure("door-1", "first");
    const std::string first = lock_row("door-1");
    configure("door-1", "second");
    // Takes back the second configuration only; the first lock must return.
    undo();
    // The row includes the revision and both times, so the undo may not count as another change of
    // the lock.
    EXPECT_EQ(lock_row("door-1"), first);
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-1")), R"("first")");

    // Undoing the first configuration removes the lock altogether.
    exec("DELETE FROM door_locks");
    // With the table emptied by SQL, this is a first configuration again, and the state before it
    // is a door without a lock.
    configure("door-1", "again");
    undo();
    EXPECT_EQ(one("SELECT COUNT(*) FROM door_locks"), "0");
}

}  // namespace
}  // namespace vantarel::testing
