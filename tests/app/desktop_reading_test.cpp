// Reading and editing in the desktop window, as a user does it: a Markdown guide found with quick search
// stands on its screen in the room, is edited there and saved with Ctrl+S into its file; a long PDF added
// through the file dialog opens on its screen and is read with the wheel to its last page. The real
// program in WebKitGTK under an Xvfb of the test's own; the page is only read, to wait and to find where
// things stand; a screenshot per step in build/test-logs/desktop/.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/desktop_program.hpp"
#include "support/desktop_steps.hpp"

namespace {

using namespace std::chrono_literals;
using vantarel::testing::DesktopProgram;
using vantarel::testing::expect_drawn_on_its_screen;
using vantarel::testing::kStateWait;
using vantarel::testing::open_with_quick_search;
using vantarel::testing::open_world;
using vantarel::testing::PagePoint;
using vantarel::testing::step_back_until_shown;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of that name below `folder`.
std::vector<std::filesystem::path> files_named(const std::filesystem::path& folder, const std::string& name) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() == name) found.push_back(entry.path());
    return found;
}

// Milliseconds since `start`, to the page's next poll (every 200 ms).
long long since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// True once an element inside `scope` shows exactly `text`.
std::string shows_exactly(const std::string& scope, const std::string& text) {
    return "return [...document.querySelectorAll(" + DesktopProgram::quoted(scope + " *") +
           ")].some((e) => e.children.length === 0 && e.textContent.trim() === " + DesktopProgram::quoted(text) + ");";
}

TEST(DesktopReading, TheImportGuideIsEditedAndCtrlSWritesItsFile) {
    DesktopProgram program;
    START_DESKTOP(program, "reading-edit");
    open_world(program);

    open_with_quick_search(program, "Import help");
    const auto entered = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        program.wait_for("return document.querySelector('.vt-reader[role=dialog] .vt-reader-markdown h1')"
                         "?.textContent.includes('Vantarel default world template')",
                         kStateWait))
        << "the guide is not shown; the program said:\n"
        << program.output();
    std::cout << "Enter in quick search on a text box to the rendered document: " << since(entered) << " ms\n";
    // The guide stands on its screen before the player; a step back or two shows all of it.
    step_back_until_shown(program, ".vt-surface-page .vt-reader");
    expect_drawn_on_its_screen(program, ".vt-reader", "reading-edit-preview.png");

    const auto edit = program.button_named(".vt-reader", "Edit");
    ASSERT_TRUE(edit);
    program.click(*edit);
    const auto area = program.centre_of(".vt-reader textarea");
    ASSERT_TRUE(area) << "Edit shows no text field";
    program.click(*area);
    program.key(XK_End, false, true);
    program.key(XK_Return);
    program.type("Written in the desktop window.");
    program.key(XK_Return);
    ASSERT_TRUE(program.wait_for(shows_exactly(".vt-reader", "Unsaved changes"), kStateWait)) << "the edit is not seen";
    ASSERT_TRUE(program.wait_for(
        "return document.querySelector('.vt-reader textarea')?.value.endsWith('\\nWritten in the desktop window.\\n')",
        kStateWait))
        << "the typed line did not arrive";
    program.screenshot("reading-edit-typed.png");

    program.key(XK_s, false, true);
    ASSERT_TRUE(program.wait_for(shows_exactly(".vt-reader", "Saved"), kStateWait))
        << "Ctrl+S did not save; the reader says: "
        << program.run("return document.querySelector('.vt-reader')?.innerText ?? ''");
    program.screenshot("reading-edit-saved.png");
    const auto files = files_named(program.home() / "documents", "AI_WORLD_BUILD_GUIDE.md");
    ASSERT_EQ(files.size(), 1u) << "the guide's file below the Documents folder";
    const std::string text = read_file(files.front());
    EXPECT_TRUE(text.ends_with("\nWritten in the desktop window.\n"))
        << text.substr(text.size() > 200 ? text.size() - 200 : 0);
    EXPECT_TRUE(text.starts_with("# Vantarel default world template")) << text.substr(0, 200);
}

// A valid PDF of `pages` pages, each showing "Page N" and padded with `padding` bytes of comments in its
// content, so that the file is long enough to be read range by range. The page dictionaries come first,
// the contents after them in page order: the last page's text lies at the end of the file.
std::string long_pdf(int pages, std::size_t padding) {
    std::vector<std::string> objects(static_cast<std::size_t>(4 + pages * 2));
    const auto page_id = [](int i) { return 4 + i; };
    const auto content_id = [pages](int i) { return 4 + pages + i; };
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(page_id(i)) + " 0 R ";
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string line = "% " + std::string(1021, 'x') + "\n";
    for (int i = 0; i < pages; ++i) {
        std::string content = "BT /F1 36 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET\n";
        while (content.size() < padding) content += line;
        objects[static_cast<std::size_t>(page_id(i))] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            std::to_string(content_id(i)) + " 0 R >>";
        objects[static_cast<std::size_t>(content_id(i))] =
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets(objects.size());
    for (std::size_t id = 1; id < objects.size(); ++id) {
        offsets[id] = out.size();
        out += std::to_string(id) + " 0 obj\n" + objects[id] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size()) + "\n0000000000 65535 f \n";
    for (std::size_t id = 1; id < objects.size(); ++id) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[id]);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The local media scheme's answers to ranged requests, as the program notes them under test hooks:
// "media answer: vantarel-source GET range=bytes=0-1048575 status=206 length=1048576".
struct MediaAnswers {
    int ranged = 0;                  // partial answers (206) to a ranged GET
    int whole = 0;                   // ranged GETs answered otherwise
    std::uint64_t ranged_bytes = 0;  // what the partial answers carried
};
MediaAnswers media_answers(const std::string& output) {
    MediaAnswers answers;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("media answer: vantarel-source GET range=bytes=")) continue;
        const auto status = line.find(" status=");
        const auto length = line.find(" length=");
        if (status == std::string::npos || length == std::string::npos) continue;
        if (line.compare(status, 12, " status=206 ") == 0) {
            answers.ranged += 1;
            answers.ranged_bytes += std::stoull(line.substr(length + 8));
        } else {
            answers.whole += 1;
        }
    }
    return answers;
}

// 18 MiB: longer than the most one answer of the media scheme carries, so the reader can only show it
// piece by piece.
TEST(DesktopReading, ALongPdfChosenInTheFileDialogIsReadRangeByRangeToItsLastPage) {
    DesktopProgram program;
    START_DESKTOP(program, "reading-pdf", {{"VANTAREL_TEST_MEDIA_ANSWER_LOG", "1"}});
    // Beside the screenshots rather than in the crowded temporary folder, whose thousands of names the
    // dialog's completion would list while the path is typed.
    const auto papers = vantarel::testing::desktop_artifacts() / "reading-pdf-papers";
    std::filesystem::remove_all(papers);
    std::filesystem::create_directories(papers);
    const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> removed(
        &papers, [](const std::filesystem::path* folder) { std::filesystem::remove_all(*folder); });
    const auto pdf = papers / "eight-pages.pdf";
    std::ofstream(pdf, std::ios::binary) << long_pdf(8, 2304 * 1024);
    open_world(program);

    // The floor's menu, "Add file", the file dialog: its location typed, Enter.
    const PagePoint window = program.size();
    program.click({window.x * 0.3, window.y * 0.8}, 3);
    const auto add = program.button_named(".vt-card[aria-label=\"Room menu\"]", "Add file");
    ASSERT_TRUE(add) << "no room menu";
    program.click(*add);
    ASSERT_TRUE(
        program.choose_in_file_dialog("Choose a file for Vantarel", pdf,
                                      "const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
                                      "return b.boxes.some((x) => x.name === 'eight-pages.pdf') || null;",
                                      [&] { program.screenshot("reading-pdf-dialog.png", program.root_window()); }))
        << "the PDF's box was not added; the program said:\n"
        << program.output();

    // The new box is selected: Enter opens it in the reader.
    DesktopProgram::pause(800ms);
    program.key(XK_Return);
    const auto entered = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.wait_for("return /^Page 1 of 8/.test(document.querySelector('.vt-pdf-position')?.textContent)",
                                 kStateWait))
        << "the reader does not show the PDF; the page says: "
        << program.run("return document.querySelector('.vt-reader')?.innerText ?? document.body.innerText");
    ASSERT_TRUE(
        program.wait_for("return document.querySelector('.vt-pdf-page[data-page=\"1\"] .vt-pdf-text span')"
                         "?.textContent.includes('Page 1')",
                         kStateWait))
        << "the first page is not drawn";
    std::cout << "Enter on an 18 MiB PDF box to its first page: " << since(entered) << " ms\n";
    step_back_until_shown(program, ".vt-surface-page .vt-pdf-reader");
    expect_drawn_on_its_screen(program, ".vt-pdf-reader", "reading-pdf-first-page.png");
    // The reader asked the local media scheme for pieces of the file and got each as a partial answer;
    // the first page needed only a few of them.
    const MediaAnswers after_first = media_answers(program.output());
    EXPECT_GE(after_first.ranged, 2) << program.output();
    EXPECT_EQ(after_first.whole, 0) << program.output();
    EXPECT_LT(after_first.ranged_bytes, std::filesystem::file_size(pdf)) << "the first page needed the whole file";

    // The wheel over the room, with the crosshair on the PDF's screen, scrolls it to the last page, which
    // is fetched and drawn.
    const auto floor = vantarel::testing::bare_floor_point(program);
    ASSERT_TRUE(floor) << "no bare floor beside the screen";
    program.move_to(*floor);
    const std::string on_last = "return /^Page 8 of 8/.test(document.querySelector('.vt-pdf-position')?.textContent)";
    // Notches until the reader stands on the last page, within the budget: a busy page takes fewer notches
    // a second, or lets some go while it draws a page, so no fixed count of them is enough.
    const auto wheel_until = std::chrono::steady_clock::now() + 150s;
    while (program.run(on_last) != "true" && std::chrono::steady_clock::now() < wheel_until) {
        for (int i = 0; i < 10; ++i) {
            program.button(5, true);
            program.button(5, false);
            DesktopProgram::pause(20ms);
        }
    }
    EXPECT_TRUE(program.wait_for(on_last, kStateWait))
        << "the wheel did not scroll to the last page; the reader says: "
        << program.run("return document.querySelector('.vt-pdf-position')?.textContent ?? ''");
    EXPECT_TRUE(
        program.wait_for("return document.querySelector('.vt-pdf-page[data-page=\"8\"] .vt-pdf-text span')"
                         "?.textContent.includes('Page 8')",
                         kStateWait))
        << "the last page is not drawn";
    program.screenshot("reading-pdf-last-page.png");
    const MediaAnswers after_last = media_answers(program.output());
    EXPECT_EQ(after_last.whole, 0) << "a ranged request was answered with more than it asked for";
    EXPECT_GT(after_last.ranged, after_first.ranged) << "the later pages came without new range requests:\n"
                                                     << program.output();
}

}  // namespace
