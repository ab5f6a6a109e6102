#pragma once
// Records what the error mapper writes, in place of the diagnostics module: each entry's context and
// the detail it carried (empty for an error event). A fixture installs it for its own lifetime (a
// ScopedErrorLog member), so that it records whichever test of the program installed a log first, and
// the log installed before (the diagnostics module's, or none) comes back after.

#include <string>
#include <string_view>
#include <vector>

#include "error/error_log.hpp"

namespace vantarel::testing {

struct RecordingLog final : ErrorLog {
    std::vector<std::string> contexts;
    std::vector<std::string> details;
    void error_event(std::string_view context, const CoreError&) override {
        contexts.emplace_back(context);
        details.emplace_back();
    }
    void error_message(std::string_view context, std::string_view, std::string_view detail) override {
        contexts.emplace_back(context);
        details.emplace_back(detail);
    }
};

// One for the whole program: a task still running after its fixture may write to it.
inline RecordingLog& recording_log() {
    static RecordingLog* log = new RecordingLog;
    return *log;
}

}  // namespace vantarel::testing
