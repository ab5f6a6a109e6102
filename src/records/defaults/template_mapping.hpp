#pragma once
// Carrying the template's starter world over to a world of another size. Coordinates are scaled by
// (new × x + ⌊old / 2⌋) div old, poses by new / old; spans, stack levels and rotations stay.
//
// Plain scaling alone lets sections collapse onto one another, so the mapping also keeps the plan sound:
// - doors and windows claim their cell edges first, in list order, and are kept whatever the size
//   (at least one edge long, moved along their line only when an earlier door holds the edge);
// - walls then take the edges left free: a wall whose edges collapsed to nothing, or were all taken,
//   is left out, and one partly covered is shortened to its free part, so no two sections share an edge;
// - the arrival and resume points stand at least 1 m from every wall where their walled area has such a
//   place (the nearest one to the scaled point), and every box gets cells of its own at least 1 m from
//   them (failing that, off their cells), as near as possible to its scaled cell within the same walled
//   area; each pose then turns towards the open floor when its own view runs into a wall or box within
//   3 m;
// - lights that meet on one grid point keep the first, floor lines that shrink to a point are left out.
// A world of the template's own size gets the document unchanged.

#include <cstdint>
#include <vector>

#include "records/defaults/template_acceptance.hpp"
#include "records/defaults/template_records.hpp"
#include "util/expected.hpp"

namespace vantarel::records {

struct MappedTemplateWorld {
    DefaultWorldDefinition world;  // name unchanged; grid size the new one
    std::vector<DefaultWorldEntry> sources;
};

// `manifest` must have passed the acceptance rules; width and depth must lie from 10 to 200.
Expected<MappedTemplateWorld, TemplateRejection> map_template_to_size(const DefaultWorldManifest& manifest,
                                                                      std::int32_t width, std::int32_t depth);

// The scaled coordinate alone (new × x + ⌊old / 2⌋) div old.
std::int32_t scale_grid_coordinate(std::int32_t x, std::int32_t old_size, std::int32_t new_size);

}  // namespace vantarel::records
