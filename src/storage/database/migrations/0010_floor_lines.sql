-- Straight coloured lines between two grid points of a world's floor.
CREATE TABLE floor_lines (
    id TEXT PRIMARY KEY NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    start_grid_x INTEGER NOT NULL,
    start_grid_z INTEGER NOT NULL,
    end_grid_x INTEGER NOT NULL,
    end_grid_z INTEGER NOT NULL,
    color TEXT NOT NULL,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK (start_grid_x <> end_grid_x OR start_grid_z <> end_grid_z)
);

CREATE INDEX floor_lines_room_id_idx ON floor_lines (room_id);
