-- Doors and posters may lead to a world published on the internet. The poster kinds live in the table
-- definition, so wall_posters is rebuilt.
ALTER TABLE plan_segments ADD COLUMN internet_target_url TEXT;

CREATE INDEX plan_segments_internet_target_url_idx ON plan_segments (internet_target_url)
    WHERE internet_target_url IS NOT NULL;

ALTER TABLE wall_posters RENAME TO wall_posters_before_internet_worlds;

CREATE TABLE wall_posters (
    id TEXT PRIMARY KEY NOT NULL,
    segment_id TEXT NOT NULL REFERENCES plan_segments (id) ON DELETE CASCADE,
    side TEXT NOT NULL CHECK (side IN ('negative', 'positive')),
    kind TEXT NOT NULL CHECK (kind IN ('website', 'internet_world', 'terminal', 'program')),
    title TEXT NOT NULL CHECK (length(title) BETWEEN 1 AND 80),
    website_url TEXT,
    internet_target_url TEXT,
    target_platform TEXT CHECK (target_platform IS NULL OR target_platform IN ('windows', 'macos', 'linux')),
    target_native BLOB,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (segment_id, side),
    CHECK (
        (kind = 'website' AND website_url IS NOT NULL AND internet_target_url IS NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'internet_world' AND website_url IS NULL AND internet_target_url IS NOT NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'terminal' AND website_url IS NULL AND internet_target_url IS NULL
            AND target_platform IS NULL AND target_native IS NULL)
        OR (kind = 'program' AND website_url IS NULL AND internet_target_url IS NULL
            AND target_platform IS NOT NULL AND target_native IS NOT NULL)
    )
);

INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url,
                          target_platform, target_native, revision, created_at, updated_at)
SELECT id, segment_id, side, kind, title, website_url, NULL,
       target_platform, target_native, revision, created_at, updated_at
FROM wall_posters_before_internet_worlds;

DROP TABLE wall_posters_before_internet_worlds;
CREATE INDEX wall_posters_segment_id_idx ON wall_posters (segment_id);
