#pragma once
// The test endpoint's side of the scripted dialogs: answers sent as JSON are checked as a whole and then
// appended to the script, and what was shown so far is written back.

#include <string>
#include <string_view>

#include "platform/dialogs.hpp"
#include "util/expected.hpp"

namespace vantarel::shell::http {

// Appends every answer of `body` (a JSON array, see HttpShellOptions::dialog_script) or, when any of them
// is malformed, none; the failure text says which.
Expected<void, std::string> append_dialog_answers(platform::ScriptedDialogs& script, std::string_view body);

// {"shown":[{"kind":…,"title":…,"text":…},…],"pending":n}
std::string dialog_script_state(const platform::ScriptedDialogs& script);

}  // namespace vantarel::shell::http
