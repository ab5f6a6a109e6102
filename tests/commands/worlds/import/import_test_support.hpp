#pragma once
// World packages imported through the command as the interface calls it: a started workspace, a package
// file written by the tests' archive builder, and the file dialog scripted to choose it.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "package/package_archives.hpp"
#include "support/image_bytes.hpp"

namespace vantarel::commands::testing {

namespace archives = package::testing::archives;

// A legacy package with one of every record kind the database import writes: an included folder and two
// placeholders, boxes of both, a source mounted on a wall, plain walls, a door into another world, a
// window, a floor line, a light, a cabinet, and website, internet-world,
// terminal and program posters, one of them with artwork.
// A presentation without artwork, as a version-3 package must give for every poster.
struct PresentationBlueprintHolder {
    records::world::PosterPresentationBlueprint value = [] {
        records::world::PosterPresentationBlueprint p;
        p.body = "  Some words  ";
        p.height_meters = 1.5;
        p.vertical_center_meters = 1.8;
        p.background_color = "#101010";
        p.text_color = "#FAFAFA";
        p.accent_color = "#FF8800";
        return p;
    }();
};

inline archives::PackageParts every_record_kind(const std::string& portal_world) {
    using namespace records::world;
    archives::PackageParts parts = archives::legacy_package();
    auto& w = parts.manifest.world;
    SourceBlueprint placeholder;
    placeholder.key = "ph1";
    placeholder.display_name = "Left out";
    placeholder.kind = records::SourceKind::Directory;
    placeholder.availability = SourceAvailability::Placeholder;
    w.sources.push_back(placeholder);
    placeholder.key = "ph2";
    placeholder.display_name = "clip.mp4";
    placeholder.kind = records::SourceKind::File;
    w.sources.push_back(placeholder);

    SourceObjectBlueprint box;
    box.key = "obj2";
    box.source_key = "ph1";
    box.name = "Left out";
    box.color = "#445566";
    box.size = records::BoxSize::Wide;
    box.grid_x = 6;
    box.grid_z = 2;
    box.rotation_quarter_turns = 1;
    w.objects.push_back(box);
    SourceObjectBlueprint mounted;
    mounted.key = "obj3";
    mounted.source_key = "ph2";
    mounted.name = "Clip";
    mounted.color = "#778899";
    mounted.grid_x = 8;
    mounted.grid_z = 8;
    mounted.mounted.emplace();
    mounted.mounted->segment_key = "w1";
    mounted.mounted->side = records::DoorSide::Positive;
    mounted.mounted->covered_segment_keys = std::vector<std::string>{"w1"};
    PresentationBlueprintHolder plain;
    mounted.mounted->presentation = plain.value;
    w.objects.push_back(mounted);

    auto wall = [](std::string key, std::int32_t x, std::int32_t z) {
        SegmentBlueprint s;
        s.key = std::move(key);
        s.grid_x = x;
        s.grid_z = z;
        s.span = 1;
        s.color = s.negative_color = s.positive_color = "#C0C0C0";
        return s;
    };
    w.segments.push_back(wall("w3", 14, 5));
    w.segments.push_back(wall("w4", 16, 5));
    w.segments.push_back(wall("w5", 18, 5));
    for (auto& segment : w.segments)
        if (segment.key == "d1") segment.portal_uri = "urn:uuid:" + portal_world;

    PosterBlueprint internet;
    internet.key = "p2";
    internet.segment_key = "w3";
    internet.kind = records::WallPosterKind::InternetWorld;
    internet.title = "Elsewhere";
    internet.world_uri = "urn:uuid:9d3c1e7a-2b4f-4a6e-8c1d-5e7f9a0b1c2d";
    internet.internet_target_url = "https://worlds.example.com/elsewhere";
    internet.presentation = plain.value;
    internet.covered_segment_keys = std::vector<std::string>{internet.segment_key};
    w.wall_posters.push_back(internet);
    PosterBlueprint terminal;
    terminal.key = "p3";
    terminal.segment_key = "w4";
    terminal.kind = records::WallPosterKind::Terminal;
    terminal.title = "Shell";
    terminal.presentation = plain.value;
    terminal.covered_segment_keys = std::vector<std::string>{terminal.segment_key};
    w.wall_posters.push_back(terminal);
    PosterBlueprint program;
    program.key = "p4";
    program.segment_key = "w5";
    program.kind = records::WallPosterKind::Program;
    program.title = "Editor";
    program.requires_user_relink = true;
    program.presentation = plain.value;
    program.covered_segment_keys = std::vector<std::string>{program.segment_key};
    w.wall_posters.push_back(program);
    return parts;
}

class PackageImportTest : public WorldSwitchTest {
protected:
    // Writes the package and answers the file dialog with it.
    void choose(const archives::PackageParts& parts) {
        std::filesystem::create_directories(package_path.parent_path());
        parts.writer().write(package_path);
        dialogs->answer_file(package_path);
    }
    void choose_text(const std::string& text, const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        dialogs->answer_file(path);
    }
    dispatch::Reply import() { return call("choose_and_import_world_package"); }
    json::Document imported(const archives::PackageParts& parts) {
        choose(parts);
        return ok("choose_and_import_world_package");
    }
    std::string refused(const archives::PackageParts& parts) {
        choose(parts);
        return refusal("choose_and_import_world_package", "{}");
    }

    // Names in the workspace folder an import leaves: imported world folders and hidden publication
    // siblings or staging folders.
    std::vector<std::string> import_leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(layout.managed_root)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("Imported world - ") || name.starts_with(".vantarel-")) names.push_back(name);
        }
        for (const auto* sub : {"temporary/imports", "recovery/imports"}) {
            const auto folder = layout.metadata_root / sub;
            if (!std::filesystem::exists(folder)) continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (!entry.is_directory())
                    names.push_back(entry.path().lexically_relative(layout.metadata_root).string());
                else if (entry.path().filename().string().ends_with(".partial"))
                    names.push_back(entry.path().lexically_relative(layout.metadata_root).string());
        }
        return names;
    }
    std::filesystem::path imported_folder() const {
        for (const auto& entry : std::filesystem::directory_iterator(layout.managed_root))
            if (entry.path().filename().string().starts_with("Imported world - ")) return entry.path();
        return {};
    }

    std::filesystem::path package_path = dir / "packages" / "garden.vantarel";
};

}  // namespace vantarel::commands::testing
