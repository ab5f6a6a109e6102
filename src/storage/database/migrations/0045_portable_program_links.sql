-- A program poster may exist before its program is chosen on this device: both target columns empty,
-- or both set. The rule lives in the table definition, so wall_posters is rebuilt; the triggers that
-- name it are dropped first and created again afterwards.
DROP TRIGGER wall_posters_cleanup_rich_children;
DROP TRIGGER wall_poster_faces_require_existing_owner;
DROP TRIGGER poster_assets_require_existing_owner;
DROP TRIGGER portable_wall_posters_insert;
DROP TRIGGER portable_wall_posters_update;
DROP TRIGGER portable_wall_posters_delete;

ALTER TABLE wall_posters RENAME TO wall_posters_before_portable_program_links;

CREATE TABLE wall_posters (
    id TEXT PRIMARY KEY NOT NULL,
    segment_id TEXT NOT NULL REFERENCES plan_segments (id) ON DELETE CASCADE,
    side TEXT NOT NULL CHECK (side IN ('negative', 'positive')),
    kind TEXT NOT NULL CHECK (kind IN ('website', 'internet_world', 'terminal', 'program', 'display')),
    title TEXT NOT NULL CHECK (length(title) BETWEEN 1 AND 80),
    website_url TEXT,
    internet_target_url TEXT,
    target_platform TEXT CHECK (target_platform IS NULL OR target_platform IN ('windows', 'macos', 'linux')),
    target_native BLOB,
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
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (segment_id, side),
    CHECK (
        (kind = 'website' AND website_url IS NOT NULL AND internet_target_url IS NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'internet_world' AND website_url IS NULL
            AND internet_target_url IS NOT NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind IN ('terminal', 'display') AND website_url IS NULL AND internet_target_url IS NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'program' AND website_url IS NULL AND internet_target_url IS NULL
            AND ((target_platform IS NULL AND target_native IS NULL)
              OR (target_platform IS NOT NULL AND target_native IS NOT NULL)))
    )
);

INSERT INTO wall_posters (
    id, segment_id, side, kind, title, website_url, internet_target_url, target_platform, target_native,
    body, badge, alt_text, style, frame, image_fit, text_align, height_meters, vertical_center_meters,
    background_color, text_color, accent_color, revision, created_at, updated_at)
SELECT
    id, segment_id, side, kind, title, website_url, internet_target_url, target_platform, target_native,
    body, badge, alt_text, style, frame, image_fit, text_align, height_meters, vertical_center_meters,
    background_color, text_color, accent_color, revision, created_at, updated_at
FROM wall_posters_before_portable_program_links;

DROP TABLE wall_posters_before_portable_program_links;
CREATE INDEX wall_posters_segment_id_idx ON wall_posters (segment_id);

CREATE TRIGGER wall_posters_cleanup_rich_children
AFTER DELETE ON wall_posters
BEGIN
    DELETE FROM poster_assets WHERE poster_owner = 'normal' AND poster_id = OLD.id;
    DELETE FROM wall_poster_faces WHERE poster_owner = 'normal' AND poster_id = OLD.id;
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

CREATE TRIGGER portable_wall_posters_insert
AFTER INSERT ON wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('wall_poster', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_wall_posters_update
AFTER UPDATE ON wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('wall_poster', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_wall_posters_delete
AFTER DELETE ON wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('wall_poster', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;
