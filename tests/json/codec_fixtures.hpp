#pragma once
// Small described records and enumerations that exercise each presence rule and member type.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/codec.hpp"

namespace fixtures {

using vantarel::json::Tree;

// The workspace manifest: five required members, the worked example of the record rules.
struct WorkspaceManifest {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::string created_at;
    std::uint32_t minimum_reader_version = 0;
    bool operator==(const WorkspaceManifest&) const = default;
};
VANTAREL_JSON_RECORD(WorkspaceManifest, field("format", &Self::format), field("formatVersion", &Self::format_version),
                     field("workspaceId", &Self::workspace_id), field("createdAt", &Self::created_at),
                     field("minimumReaderVersion", &Self::minimum_reader_version));

enum class ErrorCode {
    NotFound,
    Validation,
    Conflict,
    Busy,
    PermissionDenied,
    SourceMissing,
    Unsupported,
    UnsupportedTextDocument,
    TextDocumentTooLarge,
    Io,
    Database,
};
VANTAREL_JSON_ENUM(ErrorCode, "not_found", "validation", "conflict", "busy", "permission_denied", "source_missing",
                   "unsupported", "unsupported_text_document", "text_document_too_large", "io", "database");

struct CommandError {
    ErrorCode code = ErrorCode::NotFound;
    std::string message;
    bool retryable = false;
    bool operator==(const CommandError&) const = default;
};
VANTAREL_JSON_RECORD(CommandError, field("code", &Self::code), field("message", &Self::message),
                     field("retryable", &Self::retryable));

enum class FloorMaterial { Solid, Concrete, Wood, Tiles, Carpet, Rubber, Grass };
VANTAREL_JSON_ENUM(FloorMaterial, "solid", "concrete", "wood", "tiles", "carpet", "rubber", "grass");

enum class Toggle { On, Off };
VANTAREL_JSON_ENUM(Toggle, "on", "off");

enum class Lone { Only };
VANTAREL_JSON_ENUM(Lone, "only");

enum class Nothing {};
VANTAREL_JSON_ENUM(Nothing);

// Two required integers: the shortest record that shows order, missing and unknown members.
struct Pair {
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const Pair&) const = default;
};
VANTAREL_JSON_RECORD(Pair, field("a", &Self::a), field("b", &Self::b));

// A member the writers leave out sits between two required ones: a short positional form names the
// required member it lacks, not the array's length.
struct Gapped {
    std::int32_t first = 0;
    std::optional<std::string> note;
    std::int32_t last = 0;
    bool operator==(const Gapped&) const = default;
};
VANTAREL_JSON_RECORD(Gapped, field("first", &Self::first), field("note", &Self::note).omit_when_none(),
                     field("last", &Self::last));

struct Single {
    std::string only;
    bool operator==(const Single&) const = default;
};
VANTAREL_JSON_RECORD(Single, field("only", &Self::only));

struct Empty {
    bool operator==(const Empty&) const = default;
};
VANTAREL_JSON_RECORD(Empty);

// One member per presence rule.
struct Sample {
    std::string name;
    std::optional<std::string> note;        // null when none
    std::optional<std::int32_t> hint;       // left out when none
    std::vector<std::string> tags;          // left out when empty
    std::string archive_path = "unpacked";  // default when absent
    FloorMaterial floor = FloorMaterial::Solid;
    bool operator==(const Sample&) const = default;
};
VANTAREL_JSON_RECORD(Sample, field("name", &Self::name), field("note", &Self::note),
                     field("hint", &Self::hint).omit_when_none(), field("tags", &Self::tags).omit_when_empty(),
                     field("archivePath", &Self::archive_path).with_default(), field("floor", &Self::floor));

// The positional form may stop after the third element (the two trailing members are left out when none).
struct Device {
    std::string id;
    std::string name;
    std::uint32_t revision = 0;
    std::optional<std::string> installation_id;
    std::optional<std::string> host_fingerprint;
    bool operator==(const Device&) const = default;
};
VANTAREL_JSON_RECORD(Device, min_elements(3), field("id", &Self::id), field("name", &Self::name),
                     field("revision", &Self::revision),
                     field("installationId", &Self::installation_id).omit_when_none(),
                     field("hostFingerprint", &Self::host_fingerprint).omit_when_none());

// Ignores undeclared members on every read path.
struct Transform {
    double x = 0;
    double y = 0;
    bool operator==(const Transform&) const = default;
};
VANTAREL_JSON_RECORD(Transform, lenient(), field("x", &Self::x), field("y", &Self::y));

// Every other member type, nested.
struct Everything {
    std::int8_t i8 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    std::uint8_t u8 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    double f64 = 0;
    bool flag = false;
    std::vector<Pair> pairs;
    std::map<std::string, Toggle> toggles;
    Transform transform;
    Tree extra;
    std::optional<Sample> sample;
    bool operator==(const Everything&) const = default;
};
VANTAREL_JSON_RECORD(Everything, field("i8", &Self::i8), field("i32", &Self::i32), field("i64", &Self::i64),
                     field("u8", &Self::u8), field("u32", &Self::u32), field("u64", &Self::u64),
                     field("f64", &Self::f64), field("flag", &Self::flag), field("pairs", &Self::pairs),
                     field("toggles", &Self::toggles), field("transform", &Self::transform),
                     field("extra", &Self::extra), field("sample", &Self::sample));

struct Holder {
    Pair pair;
    std::vector<std::int32_t> list;
    std::map<std::string, std::int32_t> counts;
    std::optional<Toggle> toggle;
    bool operator==(const Holder&) const = default;
};
VANTAREL_JSON_RECORD(Holder, field("pair", &Self::pair), field("list", &Self::list).with_default(),
                     field("counts", &Self::counts).with_default(), field("toggle", &Self::toggle));

// Members declared out of canonical order, numbers a double may not hold, names of any text and a free
// tree: the canonical forms that need the canonical writer's own work and those that do not.
struct Tally {
    std::string name;
    std::int64_t count = 0;
    std::uint64_t total = 0;
    std::map<std::string, std::int64_t> clock;
    std::optional<vantarel::json::Tree> extra;
    std::vector<Pair> pairs;
    bool operator==(const Tally&) const = default;
};
VANTAREL_JSON_RECORD(Tally, field("name", &Self::name), field("count", &Self::count), field("total", &Self::total),
                     field("clock", &Self::clock), field("extra", &Self::extra).omit_when_none(),
                     field("pairs", &Self::pairs));

}  // namespace fixtures
