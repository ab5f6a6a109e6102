#pragma once
// The in-memory store of text-editing sessions: a read of a document below the managed root opens one,
// and a save must name it, so that a save writes the file back in the encoding and line-ending style it
// had when it was read and only over the bytes that were read. Sessions live only in memory.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "util/sha.hpp"

namespace vantarel::storage {

enum class TextEncoding : std::uint8_t { Utf8, Utf8Bom, Utf16Le, Utf16Be };
enum class LineEnding : std::uint8_t { Lf, CrLf, Cr };

struct TextEditSession {
    std::filesystem::path path;
    util::Sha256Digest digest{};  // of the file's bytes as last read or written
    std::optional<std::string> identity_kind;
    std::optional<std::string> identity_value;
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnding line_ending = LineEnding::Lf;
    std::chrono::steady_clock::time_point stamp;  // opened, or last saved
};

struct TextEditSessions {
    std::mutex mutex;
    std::map<std::string, TextEditSession> sessions;  // by canonical session identifier
    // The monotonic clock; tests move it to check the session lifetime.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace vantarel::storage
