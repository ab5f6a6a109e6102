#pragma once
// The process-wide diagnostics log of a test program, in a folder of its own, read back as records.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/service.hpp"
#include "json/parse.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::testing {

struct LogRecord {
    std::string level;
    std::string context;
    std::string message;
    std::optional<std::string> details;
    std::string line;  // the record as written
};

// The one process-wide log of a test program, in a folder of its own. It is installed while the program
// starts, before any test runs, so before any set-up step of the program's own: the first log installed
// stays for the whole process, and a test reads what the code under test wrote.
inline const std::filesystem::path& process_log_file() {
    static TempDir folder;
    static const std::filesystem::path file = [] {
        auto service = std::make_shared<diagnostics::DiagnosticsService>(folder.path(), std::nullopt);
        diagnostics::set_process_diagnostics(service);
        if (diagnostics::process_diagnostics() != service)
            throw std::logic_error("a diagnostics log was installed before the test program's own");
        return diagnostics::local_sink(folder.path()).current;
    }();
    return file;
}
inline const bool kProcessLogInstalledAtStart = (process_log_file(), true);

inline std::vector<LogRecord> read_log() {
    // Error records are written by the log's own thread.
    diagnostics::flush_error_records();
    std::ifstream in(process_log_file(), std::ios::binary);
    std::vector<LogRecord> records;
    std::string line;
    while (std::getline(in, line)) {
        auto parsed = json::parse(line);
        if (!parsed) continue;
        const json::Value& root = parsed->root();
        auto text = [&](std::string_view key) -> std::optional<std::string> {
            const json::Value* v = root.find(key);
            if (v == nullptr || !v->is_string()) return std::nullopt;
            return std::string(v->as_string());
        };
        records.push_back({text("level").value_or(""), text("context").value_or(""), text("message").value_or(""),
                           text("details"), line});
    }
    return records;
}

// The records written since it was made.
class LogWatch {
public:
    LogWatch() : start_(read_log().size()) {}
    std::vector<LogRecord> records() const {
        auto all = read_log();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(start_, all.size())), all.end()};
    }
    std::vector<LogRecord> with_context(std::string_view context) const {
        std::vector<LogRecord> out;
        for (auto& r : records()) {
            if (r.context == context) out.push_back(r);
        }
        return out;
    }
    std::size_t count(std::string_view context) const { return with_context(context).size(); }

private:
    std::size_t start_;
};

}  // namespace vantarel::testing
