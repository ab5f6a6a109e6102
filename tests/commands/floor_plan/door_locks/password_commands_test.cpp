// The master password and the world passwords through the dispatcher: the password rules, the check of
// the current password, the re-encryption of every door answer under a new master password, and that
// neither password leaves anything but a salt and a verifier behind.

#include <string>
#include <vector>

#include "commands/floor_plan/door_locks/password_store.hpp"
#include "lock_test_support.hpp"

namespace vantarel::testing {
namespace {

// Appends the whole piece each time, so times counts copies and not bytes. Zero or fewer times
// gives an empty string.
std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The rules both kinds of password share, as the command sees them, and which one each case breaks.
using commands::door_locks::PasswordRuleBroken;
struct PasswordCase {
    std::string password;
    PasswordRuleBroken broken;
    bool accepted() const { return broken == PasswordRuleBroken::None; }
};
// One table serves the direct rule test and both command tests, so a new row must hold for master
// and world passwords alike. Lengths sit on both sides of the limits: 7 and 129 characters are
// refused, 8 and 128 pass. The table is built on the first call and handed out by reference
// afterwards.
const std::vector<PasswordCase>& password_cases() {
    static const std::vector<PasswordCase> cases = {
        {"eight ch", PasswordRuleBroken::None},
        {"  spaced out  ", PasswordRuleBroken::None},             // taken as sent, spaces count
        {repeated("\U0001F511", 128), PasswordRuleBroken::None},  // 128 characters, 512 bytes
        {repeated("x", 128), PasswordRuleBroken::None},
        {"seven c", PasswordRuleBroken::Length},
        {repeated("x", 129), PasswordRuleBroken::Length},
        {repeated("\U0001F511", 129), PasswordRuleBroken::Length},
        {"", PasswordRuleBroken::Length},
        // Long enough: only the control character breaks a rule (fourteen characters with a line feed).
        {"line\nfeed 1234", PasswordRuleBroken::ControlCharacter},
        {"with\ttab", PasswordRuleBroken::ControlCharacter},
        {"next\u0085line", PasswordRuleBroken::ControlCharacter},
        {"delete\u007f!", PasswordRuleBroken::ControlCharacter},
        {"a\n", PasswordRuleBroken::ControlCharacter},  // too short too: the control character is named
    };
    return cases;
}

TEST(PasswordRules, CountCharactersAndRefuseControls) {
    for (const auto& c : password_cases())
        EXPECT_EQ(commands::door_locks::broken_password_rule(c.password), c.broken) << c.password;
}

class MasterPasswordTest : public LockCommandTest {
protected:
    // Three locked doors under the master password kMaster.
    void lock_three_doors() {
        // Has to come first, and with no master password configured yet: no current password is
        // given here, and a lock that exists without a master password is treated as corrupt data.
        set_master(kMaster);
        for (int i = 1; i <= 3; ++i) {
            add_segment("door-" + std::to_string(i), 3 * i, 4);
            configure("door-" + std::to_string(i), "answer " + std::to_string(i));
        }
    }
    // The re-encryption test picks fields 0 to 6 by position, so the column order must stay.
    // Sorting by segment_id puts the same door at the same index in two snapshots, and hex keeps
    // the blobs free of the separator. updated_at is not selected, so comparisons say nothing
    // about it.
    std::vector<std::string> lock_rows() {
        return rows(
            "SELECT segment_id, hex(answer_salt), hex(answer_hash), hex(encrypted_answer), hex(nonce), "
            "revision, created_at FROM door_locks ORDER BY segment_id");
    }
};

// A current password is sent although none is configured; with nothing stored to check it against,
// the command succeeds all the same.
TEST_F(MasterPasswordTest, TheFirstMasterPasswordNeedsNoCurrentOne) {
    const std::string outbox_before = outbox();
    const std::int64_t revision_before = std::stoll(one("SELECT revision FROM app_preferences"));
    auto preferences = ok("set_master_password", R"({"newPassword":"eight ch","currentPassword":"ignored!"})");
    const auto* configured = preferences.root().find("masterPasswordConfigured");
    ASSERT_NE(configured, nullptr);
    EXPECT_TRUE(configured->as_bool());
    // The salt is 16 bytes and the verifier 32, and the revision rises by exactly one: starting
    // from 1, the row reads 16|32|2.
    EXPECT_EQ(one("SELECT length(master_salt), length(master_hash), revision FROM app_preferences"),
              "16|32|" + std::to_string(revision_before + 1));
    EXPECT_EQ(undo_label(), "Change master password");
    // Device-local: nothing is published to other devices.
    EXPECT_EQ(outbox(), outbox_before);
    // Verified by locking a door with it.
    add_segment("door-1", 4, 4);
    configure("door-1", "a", "eight ch");
}

TEST_F(MasterPasswordTest, TheResponseIsThePreferencesRecordWithoutSecrets) {
    const std::string body = set_master(kMaster);
    EXPECT_NE(body.find(R"("masterPasswordConfigured":true)"), std::string::npos) << body;
    EXPECT_EQ(body.find("salt"), std::string::npos) << body;
    EXPECT_EQ(body.find("hash"), std::string::npos) << body;
    EXPECT_EQ(body.find(kMaster), std::string::npos) << body;
}

TEST_F(MasterPasswordTest, PasswordRulesForANewMasterPassword) {
    for (const auto& c : password_cases()) {
        const std::string before = master_columns();
        // No current password is sent, which works only while none is configured. That is why the
        // loop clears both columns after each case; otherwise one accepted password would make the
        // next valid one fail with kWrongMaster.
        auto reply = call("set_master_password", R"({"newPassword":)" + q(c.password) + "}");
        EXPECT_EQ(reply.resolved, c.accepted()) << c.password << ": " << reply.json;
        if (!c.accepted()) {
            EXPECT_EQ(reply.json, c.broken == PasswordRuleBroken::Length ? kInvalidMasterPasswordSettings
                                                                         : kMasterPasswordControlCharacter);
            EXPECT_EQ(master_columns(), before);
        }
        // Start over unconfigured for the next case.
        exec("UPDATE app_preferences SET master_salt = NULL, master_hash = NULL");
    }
}

TEST_F(MasterPasswordTest, AConfiguredMasterPasswordMustBeGivenCorrectly) {
    set_master(kMaster);
    const std::string before = master_columns();
    // A missing key, a null and a wrong text all give kWrongMaster, whereas set_world_password has
    // a separate refusal for a current password that is null.
    EXPECT_EQ(err_text("set_master_password", R"({"newPassword":"new master"})"), kWrongMaster);
    EXPECT_EQ(err_text("set_master_password", R"({"newPassword":"new master","currentPassword":null})"), kWrongMaster);
    EXPECT_EQ(err_text("set_master_password", R"({"newPassword":"new master","currentPassword":"correct horse "})"),
              kWrongMaster);
    EXPECT_EQ(master_columns(), before);
    set_master("new master", kMaster);
    EXPECT_NE(master_columns(), before);
}

// Only what depends on the master password may change its secrets. The salt and hash of an answer
// belong to the answer itself, so verify_door_answer keeps working, while the ciphertext has to be
// rebuilt or the new password could not reveal it.
TEST_F(MasterPasswordTest, ANewMasterPasswordReencryptsEveryAnswer) {
    lock_three_doors();
    const auto before = lock_rows();
    set_master("brand new master", kMaster);
    const auto after = lock_rows();
    // Stops here if a door is gone, since the loop runs to after.size() and would otherwise
    // compare fewer rows without notice.
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        // segment | answer salt | answer hash | ciphertext | nonce | revision | created
        const auto o = split_row(before[i]);
        const auto n = split_row(after[i]);
        EXPECT_EQ(n[0], o[0]);
        EXPECT_EQ(n[1], o[1]) << "answer salt kept";
        EXPECT_EQ(n[2], o[2]) << "answer hash kept";
        EXPECT_NE(n[3], o[3]) << "new ciphertext";
        EXPECT_NE(n[4], o[4]) << "new nonce";
        // Re-encryption counts as an edit of each door, so a door at revision 1 ends at 2 while
        // created_at stays.
        EXPECT_EQ(std::stoll(n[5]), std::stoll(o[5]) + 1);
        EXPECT_EQ(n[6], o[6]);
    }
    for (int i = 1; i <= 3; ++i) {
        const std::string door = "door-" + std::to_string(i);
        EXPECT_EQ(ok_text("reveal_door_answer", reveal_args(door, "brand new master")),
                  q("answer " + std::to_string(i)));
        EXPECT_EQ(err_text("reveal_door_answer", reveal_args(door, kMaster)), kWrongMaster);
        EXPECT_EQ(ok_text("verify_door_answer", verify_args(door, "answer " + std::to_string(i))), "true");
    }
}

TEST_F(MasterPasswordTest, TheSamePasswordAgainStillChangesEverySecret) {
    lock_three_doors();
    const std::string master_before = master_columns();
    const auto before = lock_rows();
    // New and current are equal, yet the command must not take a shortcut: a fresh salt changes
    // the master columns, and the door rows change as well.
    set_master(kMaster, kMaster);
    EXPECT_NE(master_columns(), master_before);
    const auto after = lock_rows();
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NE(after[i], before[i]);
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-2")), R"("answer 2")");
}

TEST_F(MasterPasswordTest, OneBadAnswerStopsTheWholeChange) {
    lock_three_doors();
    std::string tampered = one("SELECT hex(encrypted_answer) FROM door_locks WHERE segment_id = 'door-3'");
    // Swaps the first hex digit for a different one and keeps the length, so the blob is still
    // valid SQL but no longer the stored ciphertext: 3F becomes AF, and A0 becomes B0.
    tampered.front() = tampered.front() == 'A' ? 'B' : 'A';
    exec("UPDATE door_locks SET encrypted_answer = X'" + tampered + "' WHERE segment_id = 'door-3'");
    const std::string master_before = master_columns();
    // Taken after the tampering, so the later comparison expects the damaged row too: the refused
    // change neither repairs it nor leaves the other doors half converted.
    const auto before = lock_rows();
    const std::string label_before = undo_label();

    // The current password is right here, so kCrypto comes from the answer that will not decrypt
    // and not from the password check.
    EXPECT_EQ(
        err_text("set_master_password", R"({"newPassword":"brand new master","currentPassword":)" + q(kMaster) + "}"),
        kCrypto);
    EXPECT_EQ(master_columns(), master_before);
    EXPECT_EQ(lock_rows(), before);
    EXPECT_EQ(undo_label(), label_before);
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-1")), R"("answer 1")");
}

TEST_F(MasterPasswordTest, ALockWithoutAMasterPasswordIsCorrupt) {
    add_segment("door-1", 4, 4);
    // Inserted by hand to get a contradictory state: an encrypted answer with no master password
    // it could have been encrypted under.
    exec(
        "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, "
        "nonce, created_at, updated_at) VALUES ('door-1', 'negative', 'q', zeroblob(16), zeroblob(32), "
        "zeroblob(20), zeroblob(12), 0, 0)");
    EXPECT_EQ(err_text("set_master_password", R"({"newPassword":"eight ch"})"), kCorrupt);
    EXPECT_EQ(master_columns(), "|");
}

TEST_F(MasterPasswordTest, UndoBringsBackThePreviousMasterPasswordAndCiphertexts) {
    lock_three_doors();
    const std::string master_before = master_columns();
    const auto before = lock_rows();
    set_master("brand new master", kMaster);
    // A single undo must bring back the master columns and the door rows together; with only one
    // side restored, the stored answers would no longer match the password.
    undo();
    EXPECT_EQ(master_columns(), master_before);
    EXPECT_EQ(lock_rows(), before);
    EXPECT_EQ(ok_text("reveal_door_answer", reveal_args("door-1")), R"("answer 1")");
}

class WorldPasswordTest : public LockCommandTest {
protected:
    std::int64_t revision() { return std::stoll(one("SELECT revision FROM rooms WHERE id = '" + world_id() + "'")); }
    std::string password_columns() {
        return one("SELECT hex(password_salt), hex(password_hash) FROM rooms WHERE id = '" + world_id() + "'");
    }
    // An absent value becomes a JSON null. As the new password, that null asks for the protection
    // to be removed.
    static std::string optional_text(const std::optional<std::string>& text) { return text ? q(*text) : "null"; }
    // Unless a test passes a revision, the stored one is read while the arguments are built, so
    // successive calls stay valid without tracking it. With the world at revision 2,
    // arguments("second pass", "first pass") sends revision 2; passing revision() - 1 or + 1
    // provokes a conflict.
    std::string arguments(const std::optional<std::string>& new_password,
                          const std::optional<std::string>& current = std::nullopt,
                          std::optional<std::int64_t> at_revision = std::nullopt) {
        return "{\"roomId\":" + q(world_id()) + ",\"currentPassword\":" + optional_text(current) +
               ",\"newPassword\":" + optional_text(new_password) +
               ",\"revision\":" + std::to_string(at_revision.value_or(revision())) + "}";
    }
    // Sets the password and answers the world record.
    json::Document protect(const std::optional<std::string>& new_password,
                           const std::optional<std::string>& current = std::nullopt) {
        return ok("set_world_password", arguments(new_password, current));
    }
    static bool protected_in(const json::Document& world) {
        const auto* flag = world.root().find("passwordProtected");
        return flag && flag->as_bool();
    }
};

TEST_F(WorldPasswordTest, ProtectingAnOpenWorld) {
    const std::int64_t before = revision();
    const std::string outbox_before = outbox();
    const std::string body = ok_text("set_world_password", arguments("eight ch"));
    auto world = parsed(body);
    EXPECT_TRUE(protected_in(world));
    EXPECT_EQ(world.root().find("revision")->as_uint(), static_cast<std::uint64_t>(before + 1));
    EXPECT_EQ(world.root().find("id")->as_string(), world_id());
    EXPECT_EQ(one("SELECT length(password_salt), length(password_hash) FROM rooms WHERE id = '" + world_id() + "'"),
              "16|32");
    EXPECT_EQ(body.find("salt"), std::string::npos) << body;
    EXPECT_EQ(body.find("eight ch"), std::string::npos) << body;
    EXPECT_EQ(undo_label(), "Change world password");
    EXPECT_EQ(outbox(), outbox_before);
}

TEST_F(WorldPasswordTest, PasswordRulesForANewWorldPassword) {
    for (const auto& c : password_cases()) {
        // No current password goes along, which is accepted only for an open world; clearing the
        // columns after the case keeps that true. The revision needs no reset because arguments()
        // reads it afresh.
        auto reply = call("set_world_password", arguments(c.password));
        EXPECT_EQ(reply.resolved, c.accepted()) << c.password << ": " << reply.json;
        if (!c.accepted()) {
            EXPECT_EQ(reply.json,
                      c.broken == PasswordRuleBroken::Length ? kWorldPasswordRules : kWorldPasswordControlCharacter);
        }
        exec("UPDATE rooms SET password_salt = NULL, password_hash = NULL");
    }
}

TEST_F(WorldPasswordTest, ChangingAndRemovingNeedTheCurrentPassword) {
    protect("  first pass  ");
    const std::string columns = password_columns();
    const std::int64_t at = revision();
    // A missing current password gets its own refusal, while a trimmed or different one is
    // reported as wrong. The third call is a removal and is held to the same check.
    EXPECT_EQ(err_text("set_world_password", arguments("second pass")), kWorldPasswordRequired);
    EXPECT_EQ(err_text("set_world_password", arguments("second pass", "first pass")), kWrongWorldPassword);
    EXPECT_EQ(err_text("set_world_password", arguments(std::nullopt, "wrong pass")), kWrongWorldPassword);
    EXPECT_EQ(password_columns(), columns);
    EXPECT_EQ(revision(), at);

    // Spaces and all, as it was set.
    EXPECT_TRUE(protected_in(protect("second pass", "  first pass  ")));
    EXPECT_NE(password_columns(), columns);
    auto opened = protect(std::nullopt, "second pass");
    EXPECT_FALSE(protected_in(opened));
    EXPECT_EQ(password_columns(), "|");
}

TEST_F(WorldPasswordTest, TheSamePasswordTwiceGetsTwoSalts) {
    protect("same password");
    const std::string first = password_columns();
    protect("same password", "same password");
    const std::string second = password_columns();
    EXPECT_NE(first, second);
    // It still verifies after each.
    EXPECT_TRUE(protected_in(protect("same password", "same password")));
}

TEST_F(WorldPasswordTest, ACurrentPasswordForAnOpenWorldIsIgnored) {
    EXPECT_TRUE(protected_in(protect("eight ch", "anything at all")));
}

TEST_F(WorldPasswordTest, AStaleRevisionIsRefusedBeforeThePasswordIsTested) {
    protect("first pass");
    // Both the revision and the password are wrong here, and the conflict is the one reported. The
    // next call has the right password and a revision that is too high, so the check is for
    // equality and not just for older values.
    EXPECT_EQ(err_text("set_world_password", arguments("second pass", "wrong pass", revision() - 1)),
              kRevisionConflict);
    EXPECT_EQ(err_text("set_world_password", arguments("second pass", "first pass", revision() + 1)),
              kRevisionConflict);
}

TEST_F(WorldPasswordTest, UnknownWorldsAndDamagedRows) {
    // Written out by hand because arguments() fills in the fixture's own world.
    EXPECT_EQ(err_text("set_world_password", R"({"roomId":"no-such-world","newPassword":"eight ch","revision":1})"),
              kNotFound);
    // A salt without a hash is neither open nor protected. The command reports damaged data
    // whether or not passwords are sent, and does not treat the world as open.
    exec("UPDATE rooms SET password_salt = zeroblob(16), password_hash = NULL");
    EXPECT_EQ(err_text("set_world_password", arguments("eight ch", "eight ch")), kCorrupt);
    EXPECT_EQ(err_text("set_world_password", arguments(std::nullopt)), kCorrupt);
}

TEST_F(WorldPasswordTest, OpeningAnOpenWorldKeepsTheLastRealUndoEntry) {
    protect("eight ch");
    protect(std::nullopt, "eight ch");
    EXPECT_EQ(undo_label(), "Change world password");
    const std::int64_t before = revision();
    // Puts a different label on top of the undo history; without it the last check could not tell
    // an old world entry from a new one.
    set_master(kMaster);
    // Removing protection that is not there succeeds and still raises the revision, but adds no
    // undo entry.
    auto world = protect(std::nullopt);
    EXPECT_FALSE(protected_in(world));
    EXPECT_EQ(revision(), before + 1);
    EXPECT_EQ(undo_label(), "Change master password");
}

TEST_F(WorldPasswordTest, UndoRestoresThePreviousProtection) {
    protect("eight ch");
    const std::string columns = password_columns();
    protect(std::nullopt, "eight ch");
    undo();
    EXPECT_EQ(password_columns(), columns);
    EXPECT_TRUE(protected_in(protect("other pw", "eight ch")));
}

}  // namespace
}  // namespace vantarel::testing
