-- A source may be mounted flat on a wall face in place of its box; the box's identity, cell and
-- appearance are kept so that it can be put back.
CREATE TABLE source_wall_posters (
    id TEXT PRIMARY KEY NOT NULL,
    segment_id TEXT NOT NULL REFERENCES plan_segments (id) ON DELETE RESTRICT,
    side TEXT NOT NULL CHECK (side IN ('negative', 'positive')),
    box_id TEXT NOT NULL UNIQUE,
    folder_source_id TEXT NOT NULL UNIQUE REFERENCES folder_sources (id) ON DELETE RESTRICT,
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
    UNIQUE (segment_id, side)
);

CREATE INDEX source_wall_posters_segment_id_idx ON source_wall_posters (segment_id);
