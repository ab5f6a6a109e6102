-- One source may now be placed any number of times, so the one-per-source uniqueness of boxes and
-- mounted sources goes. Both tables are rebuilt; the triggers that name source_wall_posters are
-- dropped first and created again afterwards.
DROP TRIGGER source_wall_posters_cleanup_rich_children;
DROP TRIGGER wall_poster_faces_require_existing_owner;
DROP TRIGGER poster_assets_require_existing_owner;

ALTER TABLE boxes RENAME TO boxes_before_shared_sources;

CREATE TABLE boxes (
    id TEXT PRIMARY KEY NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE RESTRICT,
    folder_source_id TEXT NOT NULL REFERENCES folder_sources (id) ON DELETE RESTRICT,
    label_override TEXT,
    color TEXT NOT NULL,
    size_preset TEXT NOT NULL DEFAULT 'normal'
        CHECK (size_preset IN ('normal', 'wide', 'deep', 'high', 'large')),
    grid_x INTEGER NOT NULL,
    grid_y INTEGER NOT NULL DEFAULT 0 CHECK (grid_y >= 0),
    grid_z INTEGER NOT NULL,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    rotation_quarter_turns INTEGER NOT NULL DEFAULT 0 CHECK (rotation_quarter_turns BETWEEN 0 AND 3),
    UNIQUE (room_id, grid_x, grid_y, grid_z)
);

INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, grid_z,
                   revision, created_at, updated_at, rotation_quarter_turns)
SELECT id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, grid_z,
       revision, created_at, updated_at, rotation_quarter_turns
FROM boxes_before_shared_sources;

DROP TABLE boxes_before_shared_sources;
CREATE INDEX boxes_room_id_idx ON boxes (room_id);
CREATE INDEX boxes_folder_source_id_idx ON boxes (folder_source_id);

ALTER TABLE source_wall_posters RENAME TO source_wall_posters_before_shared_sources;

CREATE TABLE source_wall_posters (
    id TEXT PRIMARY KEY NOT NULL,
    segment_id TEXT NOT NULL REFERENCES plan_segments (id) ON DELETE RESTRICT,
    side TEXT NOT NULL CHECK (side IN ('negative', 'positive')),
    box_id TEXT NOT NULL UNIQUE,
    folder_source_id TEXT NOT NULL REFERENCES folder_sources (id) ON DELETE RESTRICT,
    label_override TEXT,
    color TEXT NOT NULL,
    size_preset TEXT NOT NULL CHECK (size_preset IN ('normal', 'wide', 'deep', 'high', 'large')),
    last_grid_x INTEGER NOT NULL,
    last_grid_y INTEGER NOT NULL CHECK (last_grid_y >= 0),
    last_grid_z INTEGER NOT NULL,
    box_revision INTEGER NOT NULL CHECK (box_revision > 0),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    source_rotation_quarter_turns INTEGER NOT NULL DEFAULT 0
        CHECK (source_rotation_quarter_turns BETWEEN 0 AND 3),
    body TEXT CHECK (body IS NULL OR length(body) BETWEEN 1 AND 480),
    badge TEXT CHECK (badge IS NULL OR length(badge) BETWEEN 1 AND 40),
    alt_text TEXT CHECK (alt_text IS NULL OR length(alt_text) BETWEEN 1 AND 160),
    style TEXT NOT NULL DEFAULT 'classic'
        CHECK (style IN ('classic', 'cinematic', 'editorial', 'neon', 'graffiti')),
    frame TEXT NOT NULL DEFAULT 'slim' CHECK (frame IN ('none', 'slim', 'gallery', 'lightbox')),
    image_fit TEXT NOT NULL DEFAULT 'cover' CHECK (image_fit IN ('cover', 'contain')),
    text_align TEXT NOT NULL DEFAULT 'center' CHECK (text_align IN ('left', 'center', 'right')),
    height_meters REAL NOT NULL DEFAULT 1.08 CHECK (height_meters BETWEEN 0.8 AND 5.0),
    vertical_center_meters REAL NOT NULL DEFAULT 2.70
        CHECK (vertical_center_meters - height_meters / 2 >= 0.2
           AND vertical_center_meters + height_meters / 2 <= 5.2),
    background_color TEXT NOT NULL DEFAULT '#172033' CHECK (length(background_color) = 7),
    text_color TEXT NOT NULL DEFAULT '#F8FAFC' CHECK (length(text_color) = 7),
    accent_color TEXT NOT NULL DEFAULT '#E6B84A' CHECK (length(accent_color) = 7),
    video_volume REAL NOT NULL DEFAULT 0.0 CHECK (video_volume BETWEEN 0.0 AND 1.0),
    video_loop INTEGER NOT NULL DEFAULT 0 CHECK (video_loop IN (0, 1)),
    video_autoplay INTEGER NOT NULL DEFAULT 0 CHECK (video_autoplay IN (0, 1)),
    video_aspect_ratio TEXT NOT NULL DEFAULT 'source'
        CHECK (video_aspect_ratio IN ('source', '16_9', '4_3', '21_9')),
    document_scroll_ratio REAL NOT NULL DEFAULT 0.0 CHECK (document_scroll_ratio BETWEEN 0.0 AND 1.0),
    UNIQUE (segment_id, side)
);

INSERT INTO source_wall_posters (
    id, segment_id, side, box_id, folder_source_id, label_override, color, size_preset,
    last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at,
    source_rotation_quarter_turns, body, badge, alt_text, style, frame, image_fit, text_align,
    height_meters, vertical_center_meters, background_color, text_color, accent_color,
    video_volume, video_loop, video_autoplay, video_aspect_ratio, document_scroll_ratio)
SELECT
    id, segment_id, side, box_id, folder_source_id, label_override, color, size_preset,
    last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at,
    source_rotation_quarter_turns, body, badge, alt_text, style, frame, image_fit, text_align,
    height_meters, vertical_center_meters, background_color, text_color, accent_color,
    video_volume, video_loop, video_autoplay, video_aspect_ratio, document_scroll_ratio
FROM source_wall_posters_before_shared_sources;

DROP TABLE source_wall_posters_before_shared_sources;
CREATE INDEX source_wall_posters_segment_id_idx ON source_wall_posters (segment_id);
CREATE INDEX source_wall_posters_folder_source_id_idx ON source_wall_posters (folder_source_id);

CREATE TRIGGER source_wall_posters_cleanup_rich_children
AFTER DELETE ON source_wall_posters
BEGIN
    DELETE FROM poster_assets WHERE poster_owner = 'source' AND poster_id = OLD.id;
    DELETE FROM wall_poster_faces WHERE poster_owner = 'source' AND poster_id = OLD.id;
END;

CREATE TRIGGER wall_poster_faces_require_existing_owner
BEFORE INSERT ON wall_poster_faces
WHEN NOT (
    (NEW.poster_owner = 'normal' AND EXISTS (
        SELECT 1 FROM wall_posters AS owner
        WHERE owner.id = NEW.poster_id
          AND owner.side = NEW.side
          AND (NEW.ordinal <> 0 OR owner.segment_id = NEW.segment_id)))
    OR (NEW.poster_owner = 'source' AND EXISTS (
        SELECT 1 FROM source_wall_posters AS owner
        WHERE owner.id = NEW.poster_id
          AND owner.side = NEW.side
          AND (NEW.ordinal <> 0 OR owner.segment_id = NEW.segment_id)))
)
BEGIN
    SELECT RAISE(ABORT, 'wall poster face owner is invalid');
END;

CREATE TRIGGER poster_assets_require_existing_owner
BEFORE INSERT ON poster_assets
WHEN NOT (
    (NEW.poster_owner = 'normal' AND EXISTS (SELECT 1 FROM wall_posters WHERE id = NEW.poster_id))
    OR (NEW.poster_owner = 'source' AND EXISTS (SELECT 1 FROM source_wall_posters WHERE id = NEW.poster_id))
)
BEGIN
    SELECT RAISE(ABORT, 'poster asset owner is invalid');
END;
