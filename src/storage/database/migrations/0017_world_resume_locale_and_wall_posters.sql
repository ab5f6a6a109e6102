-- Worlds remember where one arrives and where the player last stood; the interface language and the
-- active world are remembered; posters can hang on walls.
ALTER TABLE rooms ADD COLUMN entry_x REAL NOT NULL DEFAULT 0.0;
ALTER TABLE rooms ADD COLUMN entry_z REAL NOT NULL DEFAULT 10.0;
ALTER TABLE rooms ADD COLUMN entry_yaw REAL NOT NULL DEFAULT 0.0;
ALTER TABLE rooms ADD COLUMN player_x REAL NOT NULL DEFAULT 0.0;
ALTER TABLE rooms ADD COLUMN player_z REAL NOT NULL DEFAULT 10.0;
ALTER TABLE rooms ADD COLUMN player_yaw REAL NOT NULL DEFAULT 0.0;

ALTER TABLE app_preferences ADD COLUMN language TEXT NOT NULL DEFAULT 'en'
    CHECK (length(language) BETWEEN 2 AND 16);
ALTER TABLE app_preferences ADD COLUMN active_room_id TEXT;

CREATE TABLE wall_posters (
    id TEXT PRIMARY KEY NOT NULL,
    segment_id TEXT NOT NULL REFERENCES plan_segments (id) ON DELETE CASCADE,
    side TEXT NOT NULL CHECK (side IN ('negative', 'positive')),
    kind TEXT NOT NULL CHECK (kind IN ('website', 'terminal', 'program')),
    title TEXT NOT NULL CHECK (length(title) BETWEEN 1 AND 80),
    website_url TEXT,
    target_platform TEXT CHECK (target_platform IS NULL OR target_platform IN ('windows', 'macos', 'linux')),
    target_native BLOB,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (segment_id, side),
    CHECK (
        (kind = 'website' AND website_url IS NOT NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'terminal' AND website_url IS NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'program' AND website_url IS NULL
            AND target_platform IS NOT NULL AND target_native IS NOT NULL)
    )
);

CREATE INDEX wall_posters_segment_id_idx ON wall_posters (segment_id);
