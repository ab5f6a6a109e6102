#pragma once
// The records of an open workspace item that travel between the interface, the database and session
// snapshots: its kind, presentation mode and lifecycle status, its transform and its viewer state.
//
// The transform and the viewer state ignore members they do not declare on every read path (command
// inputs, database texts and workspace documents alike), so that older and newer interfaces can exchange
// them; every other workspace record refuses such members.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/codec.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

enum class WorkspaceItemKind : std::uint8_t {
    Text,
    Pdf,
    Image,
    Svg,
    LocalVideo,
    Youtube,
    Terminal,
    NativeApp,
    ExpandedFolder,
};
VANTAREL_JSON_ENUM(WorkspaceItemKind, "text", "pdf", "image", "svg", "local_video", "youtube", "terminal", "native_app",
                   "expanded_folder");

enum class WorkspacePresentationMode : std::uint8_t { Spatial, Overlay, Preview };
VANTAREL_JSON_ENUM(WorkspacePresentationMode, "spatial", "overlay", "preview");

enum class WorkspaceLifecycleStatus : std::uint8_t { Open, Minimized, Suspended, Unavailable };
VANTAREL_JSON_ENUM(WorkspaceLifecycleStatus, "open", "minimized", "suspended", "unavailable");

// An enumeration value from its wire name alone (exact, case-sensitive), as command arguments and
// database columns give it.
template <json::DescribedEnum E>
Expected<E, std::string> read_variant_name(std::string_view name) {
    constexpr const auto& d = json::enum_description<E>;
    for (std::size_t i = 0; i < d.size; ++i)
        if (d.names[i] == name) return static_cast<E>(i);
    return Unexpected(json::unknown_variant_text(name, d.names));
}

// Position (metres), rotation (radians) and size (metres) of an item. The record bounds nothing; the
// workspace sessions validate a transform before storing it.
struct WorkspaceTransformDto {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double rotation_x = 0.0;
    double rotation_y = 0.0;
    double rotation_z = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const WorkspaceTransformDto&, const WorkspaceTransformDto&) = default;
};

VANTAREL_JSON_RECORD(WorkspaceTransformDto, lenient(), field("x", &Self::x), field("y", &Self::y), field("z", &Self::z),
                     field("rotationX", &Self::rotation_x), field("rotationY", &Self::rotation_y),
                     field("rotationZ", &Self::rotation_z), field("width", &Self::width),
                     field("height", &Self::height));

// The transform column's text: one transform (object or array form), only whitespace after it, a
// repeated member refused.
Expected<WorkspaceTransformDto, std::string> read_transform_text(std::string_view text);
// The compact text for the column. A non-finite value is refused: written as null it would leave a row
// that no longer reads.
Expected<std::string, std::string> transform_to_text(const WorkspaceTransformDto& transform);

// ---- Viewer state ---------------------------------------------------------------------------------------
// One JSON object tagged by "kind" (or an array whose first element is the tag). Each variant is a
// lenient record; its name in failure texts is "variant WorkspaceViewerState::<Name>".

struct TextViewerState {
    std::string view_mode;  // "source" or "preview"
    double scroll_ratio = 0.0;
    std::int32_t zoom_percent = 100;
    std::optional<std::uint32_t> selection_start;
    std::optional<std::uint32_t> selection_end;
    bool dirty = false;
    friend bool operator==(const TextViewerState&, const TextViewerState&) = default;
};

struct PdfViewerState {
    std::uint32_t page = 1;
    double scroll_ratio = 0.0;
    std::int32_t zoom_percent = 100;
    friend bool operator==(const PdfViewerState&, const PdfViewerState&) = default;
};

struct ImageViewerState {
    double zoom = 1.0;
    friend bool operator==(const ImageViewerState&, const ImageViewerState&) = default;
};

struct LocalVideoViewerState {
    double position_seconds = 0.0;
    double volume = 1.0;
    bool muted = true;
    bool paused = true;
    friend bool operator==(const LocalVideoViewerState&, const LocalVideoViewerState&) = default;
};

struct YoutubeViewerState {
    std::optional<double> position_seconds;
    bool paused = true;
    friend bool operator==(const YoutubeViewerState&, const YoutubeViewerState&) = default;
};

struct TerminalViewerState {
    bool needs_restart = false;
    friend bool operator==(const TerminalViewerState&, const TerminalViewerState&) = default;
};

struct NativeAppViewerState {
    bool needs_resume = false;
    friend bool operator==(const NativeAppViewerState&, const NativeAppViewerState&) = default;
};

struct ExpandedFolderViewerState {
    std::uint32_t page = 0;
    std::optional<std::string> directory_ref;
    std::optional<std::string> layout_json;
    friend bool operator==(const ExpandedFolderViewerState&, const ExpandedFolderViewerState&) = default;
};

// A variant's description under its name in failure texts; every variant skips undeclared members.
#define VANTAREL_VIEWER_VARIANT(Type, Name, ...) \
    VANTAREL_JSON_NAMED_RECORD(Type, "variant WorkspaceViewerState::" Name, lenient(), __VA_ARGS__)

VANTAREL_VIEWER_VARIANT(TextViewerState, "Text", field("viewMode", &Self::view_mode),
                        field("scrollRatio", &Self::scroll_ratio), field("zoomPercent", &Self::zoom_percent),
                        field("selectionStart", &Self::selection_start), field("selectionEnd", &Self::selection_end),
                        field("dirty", &Self::dirty));
VANTAREL_VIEWER_VARIANT(PdfViewerState, "Pdf", field("page", &Self::page), field("scrollRatio", &Self::scroll_ratio),
                        field("zoomPercent", &Self::zoom_percent));
VANTAREL_VIEWER_VARIANT(ImageViewerState, "Image", field("zoom", &Self::zoom));
VANTAREL_VIEWER_VARIANT(LocalVideoViewerState, "LocalVideo", field("positionSeconds", &Self::position_seconds),
                        field("volume", &Self::volume), field("muted", &Self::muted), field("paused", &Self::paused));
VANTAREL_VIEWER_VARIANT(YoutubeViewerState, "Youtube", field("positionSeconds", &Self::position_seconds),
                        field("paused", &Self::paused));
VANTAREL_VIEWER_VARIANT(TerminalViewerState, "Terminal", field("needsRestart", &Self::needs_restart));
VANTAREL_VIEWER_VARIANT(NativeAppViewerState, "NativeApp", field("needsResume", &Self::needs_resume));
VANTAREL_VIEWER_VARIANT(ExpandedFolderViewerState, "ExpandedFolder", field("page", &Self::page),
                        field("directoryRef", &Self::directory_ref), field("layoutJson", &Self::layout_json));

#undef VANTAREL_VIEWER_VARIANT

// Alternatives in the order of their "kind" wire names (viewer_kind_names).
using ViewerStateVariant =
    std::variant<TextViewerState, PdfViewerState, ImageViewerState, LocalVideoViewerState, YoutubeViewerState,
                 TerminalViewerState, NativeAppViewerState, ExpandedFolderViewerState>;

inline constexpr std::array<std::string_view, 8> viewer_kind_names = {
    "text", "pdf", "image", "local_video", "youtube", "terminal", "native_app", "expanded_folder",
};

struct WorkspaceViewerState {
    ViewerStateVariant state;

    std::string_view kind() const { return viewer_kind_names[state.index()]; }
    friend bool operator==(const WorkspaceViewerState&, const WorkspaceViewerState&) = default;
};

// The `viewer_state_json` column: the text reader of the record (whitespace around it only, 127 levels
// of nesting, a repeated `kind` or declared member refused), and the compact text, refused when a float
// is not finite.
Expected<WorkspaceViewerState, std::string> read_viewer_state_text(std::string_view text);
Expected<std::string, std::string> viewer_state_to_text(const WorkspaceViewerState& state);

}  // namespace vantarel::records::workspace

namespace vantarel::json {

template <>
struct Codec<records::workspace::WorkspaceViewerState> {
    using State = records::workspace::WorkspaceViewerState;

    static Expected<State, std::string> from_value(const Value& v, ReadMode mode);
    static Expected<State, TextError> from_text(TextReader& in);

    template <class W>
    static void write(W& w, const State& s) {
        w.begin_object();
        w.key("kind");
        w.string(s.kind());
        std::visit([&](const auto& variant) { write_record_members(w, variant); }, s.state);
        w.end_object();
    }
};

}  // namespace vantarel::json
