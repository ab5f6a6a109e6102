-- Posters and mounted sources get a presentation (text, style, frame, size, colours) and artwork, and
-- may cover several wall faces. Every face a poster covers is listed, so that one face carries at
-- most one poster of either kind.
ALTER TABLE wall_posters RENAME TO wall_posters_before_rich_media;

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
        OR (kind = 'internet_world' AND website_url IS NULL AND internet_target_url IS NOT NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind IN ('terminal', 'display') AND website_url IS NULL AND internet_target_url IS NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'program' AND website_url IS NULL AND internet_target_url IS NULL
            AND target_platform IS NOT NULL AND target_native IS NOT NULL)
    )
);

INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url,
                          target_platform, target_native, revision, created_at, updated_at)
SELECT id, segment_id, side, kind, title, website_url, internet_target_url,
       target_platform, target_native, revision, created_at, updated_at
FROM wall_posters_before_rich_media;

DROP TABLE wall_posters_before_rich_media;
CREATE INDEX wall_posters_segment_id_idx ON wall_posters (segment_id);

ALTER TABLE source_wall_posters ADD COLUMN body TEXT CHECK (body IS NULL OR length(body) BETWEEN 1 AND 480);
ALTER TABLE source_wall_posters ADD COLUMN badge TEXT CHECK (badge IS NULL OR length(badge) BETWEEN 1 AND 40);
ALTER TABLE source_wall_posters ADD COLUMN alt_text TEXT
    CHECK (alt_text IS NULL OR length(alt_text) BETWEEN 1 AND 160);
ALTER TABLE source_wall_posters ADD COLUMN style TEXT NOT NULL DEFAULT 'classic'
    CHECK (style IN ('classic', 'cinematic', 'editorial', 'neon', 'graffiti'));
ALTER TABLE source_wall_posters ADD COLUMN frame TEXT NOT NULL DEFAULT 'slim'
    CHECK (frame IN ('none', 'slim', 'gallery', 'lightbox'));
ALTER TABLE source_wall_posters ADD COLUMN image_fit TEXT NOT NULL DEFAULT 'cover'
    CHECK (image_fit IN ('cover', 'contain'));
ALTER TABLE source_wall_posters ADD COLUMN text_align TEXT NOT NULL DEFAULT 'center'
    CHECK (text_align IN ('left', 'center', 'right'));
ALTER TABLE source_wall_posters ADD COLUMN height_meters REAL NOT NULL DEFAULT 1.08
    CHECK (height_meters BETWEEN 0.8 AND 5.0);
ALTER TABLE source_wall_posters ADD COLUMN vertical_center_meters REAL NOT NULL DEFAULT 2.70
    CHECK (vertical_center_meters - height_meters / 2 >= 0.2
       AND vertical_center_meters + height_meters / 2 <= 5.2);
ALTER TABLE source_wall_posters ADD COLUMN background_color TEXT NOT NULL DEFAULT '#172033'
    CHECK (length(background_color) = 7);
ALTER TABLE source_wall_posters ADD COLUMN text_color TEXT NOT NULL DEFAULT '#F8FAFC'
    CHECK (length(text_color) = 7);
ALTER TABLE source_wall_posters ADD COLUMN accent_color TEXT NOT NULL DEFAULT '#E6B84A'
    CHECK (length(accent_color) = 7);

CREATE TABLE wall_poster_faces (
    poster_owner TEXT NOT NULL CHECK (poster_owner IN ('normal', 'source')),
    poster_id TEXT NOT NULL,
    segment_id TEXT NOT NULL REFERENCES plan_segments (id) ON DELETE RESTRICT,
    side TEXT NOT NULL CHECK (side IN ('negative', 'positive')),
    ordinal INTEGER NOT NULL CHECK (ordinal BETWEEN 0 AND 7),
    PRIMARY KEY (poster_owner, poster_id, ordinal),
    UNIQUE (segment_id, side)
);

CREATE INDEX wall_poster_faces_poster_idx ON wall_poster_faces (poster_owner, poster_id);

INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal)
SELECT 'normal', id, segment_id, side, 0 FROM wall_posters;

INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal)
SELECT 'source', id, segment_id, side, 0 FROM source_wall_posters;

CREATE TABLE poster_assets (
    id TEXT PRIMARY KEY NOT NULL,
    poster_owner TEXT NOT NULL CHECK (poster_owner IN ('normal', 'source')),
    poster_id TEXT NOT NULL,
    mime_type TEXT NOT NULL CHECK (mime_type IN ('image/png', 'image/jpeg', 'image/webp')),
    size_bytes INTEGER NOT NULL CHECK (size_bytes > 0 AND size_bytes <= 8388608),
    digest BLOB NOT NULL CHECK (length(digest) = 32),
    width INTEGER NOT NULL CHECK (width BETWEEN 1 AND 8192),
    height INTEGER NOT NULL CHECK (height BETWEEN 1 AND 8192),
    bytes BLOB NOT NULL CHECK (length(bytes) = size_bytes),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (poster_owner, poster_id),
    CHECK (width * height <= 24000000)
);

CREATE INDEX poster_assets_poster_idx ON poster_assets (poster_owner, poster_id);

CREATE TRIGGER wall_posters_cleanup_rich_children
AFTER DELETE ON wall_posters
BEGIN
    DELETE FROM poster_assets WHERE poster_owner = 'normal' AND poster_id = OLD.id;
    DELETE FROM wall_poster_faces WHERE poster_owner = 'normal' AND poster_id = OLD.id;
END;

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
