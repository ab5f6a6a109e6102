#pragma once
// Posters hung by hand on the straight wall, their artwork stored directly, and picture files written
// for the picker to choose.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/posters/wall_poster_test_support.hpp"

namespace vantarel::testing {

class PosterCommandTest : public WallPosterTest {
protected:
    PosterCommandTest() { std::filesystem::create_directories(files); }

    // An ordinary poster on `cells` faces from `segment`, with an alternative text unless told otherwise.
    void add_poster(const std::string& id, const std::string& segment, int cells = 1, bool alt_text = true,
                    const std::string& kind = "display") {
        exec(
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, alt_text, created_at, updated_at) "
            "VALUES ('" +
            id + "', '" + segment + "', 'positive', '" + kind + "', 'Poster', " + (alt_text ? "'A picture'" : "NULL") +
            ", 1, 1)");
        const int first = std::stoi(segment.substr(1));
        for (int i = 0; i < cells; ++i)
            exec(
                "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES "
                "('normal', '" +
                id + "', 'w" + std::to_string(first + i) + "', 'positive', " + std::to_string(i) + ")");
    }

    // A box of a file source hung on the wall; answers the mounted poster's id.
    std::string add_mounted(const std::string& box, const std::string& file_name, const std::string& segment,
                            const std::string& source_kind = "file") {
        add_box(box, 2, 0, 2);
        exec("UPDATE folder_sources SET source_kind = '" + source_kind + "', display_name = '" + file_name +
             "' WHERE id = 'src-" + box + "'");
        answer("mount_box_on_wall", R"({"boxId":")" + box + R"(","segmentId":")" + segment +
                                        R"(","side":"positive","rotationQuarterTurns":0,"revision":1})");
        return one("SELECT id FROM source_wall_posters WHERE box_id = '" + box + "'");
    }

    // Artwork stored directly: `size` zero bytes said to be a 1 x 1 PNG.
    void add_artwork(const std::string& id, const std::string& owner, const std::string& poster, std::int64_t size) {
        exec(
            "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
            "bytes, created_at, updated_at) VALUES ('" +
            id + "', '" + owner + "', '" + poster + "', 'image/png', " + std::to_string(size) +
            ", randomblob(32), 1, 1, zeroblob(" + std::to_string(size) + "), 1, 1)");
    }

    std::filesystem::path write_file(const std::string& name, const Bytes& bytes) {
        const auto path = files / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string poster_args(const std::string& poster, std::int64_t revision) {
        return R"({"posterId":")" + poster + R"(","expectedRevision":)" + std::to_string(revision) + "}";
    }

    std::string revision_of(const std::string& table, const std::string& poster) {
        return one("SELECT revision FROM " + table + " WHERE id = '" + poster + "'");
    }

    std::filesystem::path files = dir.path() / "pictures";
};

}  // namespace vantarel::testing
