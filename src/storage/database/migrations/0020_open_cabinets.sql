-- Cabinets stand on a world's grid, one per cell.
CREATE TABLE cabinets (
    id TEXT PRIMARY KEY,
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE RESTRICT,
    grid_x INTEGER NOT NULL CHECK (grid_x >= 0),
    grid_z INTEGER NOT NULL CHECK (grid_z >= 0),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (room_id, grid_x, grid_z)
);

CREATE INDEX cabinets_room_position_idx ON cabinets (room_id, grid_z, grid_x);
