-- Rooms become 80 x 80 with an editable floor plan. The old 30 x 30 room keeps its place in the middle:
-- boxes move by 25 cells on both axes and a walled square with a door in its north side is drawn
-- around them, lit by one central light.

-- Unique cells are checked row by row, so shifting in place could meet a box that has not moved yet.
-- Moving through a far-away column first keeps every intermediate cell free.
UPDATE boxes SET grid_x = grid_x + 1000000025, grid_z = grid_z + 25;
UPDATE boxes SET grid_x = grid_x - 1000000000 WHERE grid_x >= 500000000;

UPDATE rooms SET grid_width = 80, grid_depth = 80;

CREATE TABLE plan_segments (
    id TEXT PRIMARY KEY NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    grid_x INTEGER NOT NULL,
    grid_z INTEGER NOT NULL,
    orientation TEXT NOT NULL CHECK (orientation IN ('horizontal', 'vertical')),
    kind TEXT NOT NULL CHECK (kind IN ('wall', 'door')),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (room_id, grid_x, grid_z, orientation)
);

CREATE INDEX plan_segments_room_id_idx ON plan_segments (room_id);

CREATE TABLE plan_lights (
    id TEXT PRIMARY KEY NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    grid_x INTEGER NOT NULL,
    grid_z INTEGER NOT NULL,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (room_id, grid_x, grid_z)
);

CREATE INDEX plan_lights_room_id_idx ON plan_lights (room_id);

WITH RECURSIVE offsets (n) AS (
    SELECT 0
    UNION ALL
    SELECT n + 1 FROM offsets WHERE n < 29
),
sides (side, orientation) AS (
    VALUES ('north', 'horizontal'), ('south', 'horizontal'), ('west', 'vertical'), ('east', 'vertical')
)
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, revision, created_at, updated_at)
SELECT rooms.id || ':' || sides.side || ':' || offsets.n,
       rooms.id,
       CASE sides.side WHEN 'west' THEN 25 WHEN 'east' THEN 55 ELSE 25 + offsets.n END,
       CASE sides.side WHEN 'north' THEN 25 WHEN 'south' THEN 55 ELSE 25 + offsets.n END,
       sides.orientation,
       CASE WHEN sides.side = 'north' AND offsets.n = 14 THEN 'door' ELSE 'wall' END,
       1,
       CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
       CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM rooms, sides, offsets;

INSERT INTO plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at)
SELECT id || ':central-light', id, 40, 40, 1,
       CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
       CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM rooms;
