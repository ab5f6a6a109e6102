/*
 * Feeds scripted dialog answers from JSON into the `ScriptedDialogs` object and reports what that
 * object has recorded. Appending takes two passes: the whole array is parsed and each entry goes
 * through `misfit`, and only then are the entries handed to the script in array order, so a bad
 * entry leaves the script as it was. The state report copies the shown dialogs and the pending
 * count into a record and writes that as compact JSON.
 */
#include "shell/http/dialog_script.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "json/codec.hpp"

namespace vantarel::shell::http {

namespace {

// One scripted answer: `answer` for a message, `confirmed` for a confirmation, `path` (null: cancelled)
// for the three pickers.
struct ScriptedAnswer {
    platform::DialogKind kind = platform::DialogKind::Message;
    std::optional<platform::DialogAnswer> answer;
    std::optional<bool> confirmed;
    std::optional<std::string> path;
};
VANTAREL_JSON_RECORD(ScriptedAnswer, field("kind", &Self::kind), field("answer", &Self::answer).omit_when_none(),
                     field("confirmed", &Self::confirmed).omit_when_none(),
                     field("path", &Self::path).omit_when_none());
VANTAREL_JSON_CODEC(ScriptedAnswer);

struct ShownDialog {
    platform::DialogKind kind = platform::DialogKind::Message;
    std::string title;
    std::string text;
};
VANTAREL_JSON_RECORD(ShownDialog, field("kind", &Self::kind), field("title", &Self::title), field("text", &Self::text));
VANTAREL_JSON_CODEC(ShownDialog);

struct ScriptState {
    std::vector<ShownDialog> shown;
    std::uint64_t pending = 0;
};
VANTAREL_JSON_RECORD(ScriptState, field("shown", &Self::shown), field("pending", &Self::pending));
VANTAREL_JSON_CODEC(ScriptState);

// The member a kind needs, and no member of another kind.
std::optional<std::string> misfit(const ScriptedAnswer& a) {
    using K = platform::DialogKind;
    // No check asks a picker for a `path`: an entry without one passes, and the script then gets
    // an empty optional, which is the cancelled case. A message or a confirmation without its
    // member is refused, since it has no such default.
    const bool picker = a.kind == K::PickFolder || a.kind == K::PickFile || a.kind == K::PickSaveFile;
    if (a.kind == K::Message && !a.answer) return "a message answer needs `answer`";
    if (a.kind == K::Confirm && !a.confirmed) return "a confirm answer needs `confirmed`";
    if (a.kind != K::Message && a.answer) return "`answer` belongs to a message answer";
    if (a.kind != K::Confirm && a.confirmed) return "`confirmed` belongs to a confirm answer";
    if (!picker && a.path) return "`path` belongs to a folder, file or saveFile answer";
    if (a.path && a.path->empty()) return "`path` must not be empty; null cancels";
    return std::nullopt;
}

}  // namespace

Expected<void, std::string> append_dialog_answers(platform::ScriptedDialogs& script, std::string_view body) {
    auto answers = json::read_text<std::vector<ScriptedAnswer>>(body);
    if (!answers) return Unexpected("invalid dialog answers: " + answers.error().text());
    // `i` counts from zero: if the second of three entries is a misfit, the text starts with
    // "invalid dialog answer 1". The return comes before the appending loop, so the valid first
    // entry is not appended either.
    for (std::size_t i = 0; i < answers->size(); ++i) {
        if (auto problem = misfit((*answers)[i])) {
            return Unexpected("invalid dialog answer " + std::to_string(i) + ": " + *problem);
        }
    }
    using K = platform::DialogKind;
    for (const ScriptedAnswer& a : *answers) {
        std::optional<std::filesystem::path> path;
        if (a.path) path = std::filesystem::path(*a.path);
        // The dereferences of `answer` and `confirmed` hold only because `misfit` has refused
        // entries of these kinds without them; a new kind needs its rule there as well as a case
        // here.
        switch (a.kind) {
        case K::Message: script.answer_message(*a.answer); break;
        case K::Confirm: script.answer_confirm(*a.confirmed); break;
        case K::PickFolder: script.answer_folder(path); break;
        case K::PickFile: script.answer_file(path); break;
        case K::PickSaveFile: script.answer_save_file(path); break;
        }
    }
    return {};
}

std::string dialog_script_state(const platform::ScriptedDialogs& script) {
    ScriptState state;
    for (const auto& shown : script.shown()) state.shown.push_back(ShownDialog{shown.kind, shown.title, shown.text});
    state.pending = script.pending();
    return json::to_compact(state);
}

}  // namespace vantarel::shell::http
