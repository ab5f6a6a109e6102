// Program posters through the dispatcher: the file picker comes first and only then the write gate; the
// chosen program is stored under its final path, and the poster's sessions end after the commit.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/posters/saving/saving_test_support.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the choose_program_wall_poster command against a scripted file picker and checks where its
// effects show: the JSON reply, the wall_posters row, the undo label and the list of ended
// sessions. A test queues the picker's answer first and then sends a PosterInput through choose,
// for an expected reply, or through refused, for an expected error record. The list of shown
// pickers tells whether a refusal came before or after the dialog.
class ProgramPosters : public SavingTest {
protected:
    // The default initialiser of program has run before this body, although the field is declared
    // further down. The file gets no execute permission, and the tests still expect it to be
    // accepted.
    ProgramPosters() { std::ofstream(program) << "#!/bin/sh\n"; }

    // Leaves id and revision unset, so the JSON has neither posterId nor expectedRevision and the
    // command creates a poster. Tests that change an existing one set both.
    PosterInput input(const std::string& anchor = "w0") {
        PosterInput p;
        p.kind = "program";
        p.anchor = anchor;
        return p;
    }
    std::string choose(const PosterInput& p) { return answer("choose_program_wall_poster", p.json()); }
    std::string refused(const PosterInput& p) { return refusal("choose_program_wall_poster", p.json()); }
    // Joins both target columns into one text such as "linux /some/dir/tool.sh"; the cast makes
    // the native target comparable as text.
    std::string stored_target(const std::string& id) {
        return one("SELECT target_platform || ' ' || CAST(target_native AS TEXT) FROM wall_posters WHERE id = '" + id +
                   "'");
    }

    fs::path program = dir / "tool.sh";
};

TEST_F(ProgramPosters, StoresTheChosenProgramAsOneUndoStep) {
    seed_undo_entry();
    picker->answer(program);
    const std::string reply = choose(input());
    const std::string id = member(reply, "id");
    EXPECT_EQ(member(reply, "kind"), "program");
    EXPECT_EQ(member(reply, "revision"), "1");
    EXPECT_EQ(stored_target(id), "linux " + program.string());
    // Each NULL column turns into one dash, so "--" means both are NULL; an empty string in either
    // would shorten the result.
    EXPECT_EQ(one("SELECT COALESCE(website_url, '-') || COALESCE(internet_target_url, '-') FROM wall_posters"), "--");
    EXPECT_EQ(undo_label(), "Save program wall poster");
    // The vectors compare in order and length: terminals before portals, and no further entry.
    EXPECT_EQ(sessions->take(), (std::vector<std::string>{"terminals poster " + id, "portals poster " + id}));

    ASSERT_EQ(picker->shown().size(), 1u);
    EXPECT_EQ(picker->shown()[0].title, "Choose a program for this wall poster");
    EXPECT_TRUE(picker->shown()[0].filters.empty());
    EXPECT_FALSE(picker->shown()[0].start_folder);
}

TEST_F(ProgramPosters, AClosedPickerAnswersNullAndChangesNothing) {
    seed_undo_entry();
    // No answer was queued, which stands for a picker closed without a choice. The reply is a JSON
    // null and not an error record.
    EXPECT_EQ(choose(input()), "null");
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_posters"), "0");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->take().empty());
}

TEST_F(ProgramPosters, AnInputForAnotherKindShowsNoPicker) {
    PosterInput website = input();
    website.kind = "website";
    website.extra = R"(,"websiteUrl":"https://example.com")";
    PosterInput with_address = input();
    with_address.extra = R"(,"websiteUrl":"https://example.com")";
    PosterInput with_world = input();
    with_world.extra = R"(,"internetTargetUrl":"https://worlds.example.org/w")";
    // The first input has a matching address but the wrong kind; the other two have the right kind
    // and one address that does not belong to it.
    for (const PosterInput& p : {website, with_address, with_world}) EXPECT_EQ(refused(p), kInvalidPoster);
    EXPECT_TRUE(picker->shown().empty());
}

TEST_F(ProgramPosters, AProgramReachedThroughALinkIsStoredUnderItsOwnPath) {
    const fs::path link = dir / "shortcut";
    fs::create_symlink(program, link);
    // The picker hands back the link's own path, while the row has to hold the path of the file it
    // points to.
    picker->answer(link);
    const std::string id = member(choose(input()), "id");
    EXPECT_EQ(stored_target(id), "linux " + program.string());
}

TEST_F(ProgramPosters, WhatIsNoReadableLocalFileIsRefusedAfterThePicker) {
    seed_undo_entry();
    fs::create_directories(dir / "folder");
    // In order: a missing file, a folder, a web address and a relative path.
    const std::vector<fs::path> choices = {dir / "deleted.sh", dir / "folder", "https://example.com/tool.sh",
                                           "relative/tool.sh"};
    for (const fs::path& chosen : choices) {
        SCOPED_TRACE(chosen.string());
        picker->answer(chosen);
        EXPECT_EQ(refused(input()), kInvalidFile);
    }
    // A file address of this machine is a local path.
    picker->answer(fs::path("file://" + program.string()));
    EXPECT_EQ(member(choose(input()), "kind"), "program");
    // Refused choices count too: four refusals and one accepted file address make five pickers.
    EXPECT_EQ(picker->shown().size(), choices.size() + 1);
}

TEST_F(ProgramPosters, TheOtherFieldsAreCheckedOnlyOnceAProgramWasChosen) {
    seed_undo_entry();
    PosterInput long_title = input();
    long_title.title = std::string(81, 'a');
    picker->answer(program);
    // The 81-letter title is refused only after the picker was shown, unlike a wrong kind or a
    // foreign address, which is refused before it.
    EXPECT_EQ(refused(long_title), kInvalidPoster);
    EXPECT_EQ(picker->shown().size(), 1u);
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->take().empty());
}

TEST_F(ProgramPosters, AnExistingPosterBecomesAProgramPosterUnderItsId) {
    PosterInput site;
    site.kind = "website";
    site.extra = R"(,"websiteUrl":"https://example.com")";
    const std::string created = answer("upsert_wall_poster", site.json());
    const std::string id = member(created, "id");
    // Drops whatever creating the poster recorded, so the comparison below sees only the change to
    // a program poster.
    sessions->take();

    PosterInput stale = input();
    stale.id = id;
    // The stored revision is 1, so expecting 4 is a conflict, and the row must still be a website
    // poster afterwards.
    stale.revision = 4;
    picker->answer(program);
    EXPECT_EQ(refused(stale), kRevisionConflict);
    EXPECT_EQ(one("SELECT kind FROM wall_posters"), "website");

    PosterInput change = input();
    change.id = id;
    change.revision = 1;
    picker->answer(program);
    const std::string reply = choose(change);
    EXPECT_EQ(member(reply, "id"), id);
    EXPECT_EQ(member(reply, "revision"), "2");
    // member answers "(absent)" for a missing key, so "null" shows that the reply has websiteUrl
    // with a null value.
    EXPECT_EQ(member(reply, "websiteUrl"), "null");
    EXPECT_EQ(stored_target(id), "linux " + program.string());
    EXPECT_EQ(sessions->take(), (std::vector<std::string>{"terminals poster " + id, "portals poster " + id}));

    // And back: the program is forgotten.
    PosterInput display;
    // PosterInput's default kind is "display", and the program change raised the revision from 1
    // to 2.
    display.id = id;
    display.revision = 2;
    answer("upsert_wall_poster", display.json());
    EXPECT_EQ(one("SELECT COALESCE(target_platform, '-') || COALESCE(target_native, '-') FROM wall_posters"), "--");
}

TEST_F(ProgramPosters, AProgramPosterWithArtworkKeepsItsDescription) {
    picker->answer(program);
    PosterInput p = input();
    p.extra = R"(,"altText":"A tool")";
    const std::string created = choose(p);
    // Writes the artwork row straight into the table, tied to the poster by poster_id, so the test
    // needs no image upload.
    exec(
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
        "bytes, created_at, updated_at) VALUES ('art', 'normal', '" +
        member(created, "id") + "', 'image/png', 1, zeroblob(32), 1, 1, x'00', 1, 1)");
    PosterInput cleared = input();
    cleared.id = member(created, "id");
    cleared.revision = 1;
    picker->answer(program);
    // This input has no altText, which a poster with artwork must keep. The refusal saves nothing,
    // so revision 1 still fits the second attempt.
    EXPECT_EQ(refused(cleared), kPosterArtworkNeedsAltText);
    cleared.extra = R"(,"altText":"A tool")";
    picker->answer(program);
    EXPECT_EQ(member(choose(cleared), "assetId"), "art");
}

TEST_F(ProgramPosters, WhileAnInternetWorldIsShownNoPickerOpens) {
    show_internet_world();
    // An answer is ready, so the empty list below comes from the block and not from a picker
    // without a choice.
    picker->answer(program);
    EXPECT_EQ(refused(input()), kLocalAccessBlocked);
    EXPECT_TRUE(picker->shown().empty());
}

}  // namespace
}  // namespace vantarel::testing
