#pragma once
// Records what the error mapper writes, in place of the diagnostics module: each entry's context and
// the detail it carried (empty for an error event). Installed once per test program, on first use.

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

inline RecordingLog& recording_log() {
    static RecordingLog* log = [] {
        auto* created = new RecordingLog;
        install_error_log(created);
        return created;
    }();
    return *log;
}

}  // namespace vantarel::testing
