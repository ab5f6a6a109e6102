-- Boxes gain a size and a stack level; a cell may now hold several boxes stacked on each other.
CREATE TABLE boxes_v2 (
    id TEXT PRIMARY KEY NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE RESTRICT,
    folder_source_id TEXT NOT NULL UNIQUE REFERENCES folder_sources (id) ON DELETE RESTRICT,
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
    UNIQUE (room_id, grid_x, grid_y, grid_z)
);

INSERT INTO boxes_v2 (id, room_id, folder_source_id, label_override, color, size_preset,
                      grid_x, grid_y, grid_z, revision, created_at, updated_at)
SELECT id, room_id, folder_source_id, label_override, color, 'normal',
       grid_x, 0, grid_z, revision, created_at, updated_at
FROM boxes;

DROP TABLE boxes;
ALTER TABLE boxes_v2 RENAME TO boxes;
CREATE INDEX boxes_room_id_idx ON boxes (room_id);

UPDATE rooms
SET grid_width = 30,
    grid_depth = 30,
    revision = revision + 1,
    updated_at = CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER);
