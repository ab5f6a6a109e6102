-- Segments gain a span, a colour and a label; doors become two cells wide; the preferences row and
-- door locks appear.
ALTER TABLE plan_segments ADD COLUMN span INTEGER NOT NULL DEFAULT 1 CHECK (span IN (1, 2));
ALTER TABLE plan_segments ADD COLUMN color TEXT NOT NULL DEFAULT '#98A497'
    CHECK (length(color) = 7 AND substr(color, 1, 1) = '#');
ALTER TABLE plan_segments ADD COLUMN label TEXT;

UPDATE plan_segments
SET color = CASE orientation WHEN 'horizontal' THEN '#98A497' ELSE '#A89491' END;

-- A door absorbs the wall segment after it along its own direction; when there is none, the one
-- before it, and the door then starts at that cell. Each door's choice is made once, up front.
CREATE TEMP TABLE door_widenings (
    door_id TEXT PRIMARY KEY NOT NULL,
    wall_id TEXT NOT NULL,
    new_grid_x INTEGER NOT NULL,
    new_grid_z INTEGER NOT NULL
);

INSERT INTO temp.door_widenings (door_id, wall_id, new_grid_x, new_grid_z)
SELECT door.id, wall.id, door.grid_x, door.grid_z
FROM plan_segments AS door
JOIN plan_segments AS wall
  ON wall.room_id = door.room_id
 AND wall.orientation = door.orientation
 AND wall.kind = 'wall'
 AND ((door.orientation = 'horizontal' AND wall.grid_x = door.grid_x + 1 AND wall.grid_z = door.grid_z)
   OR (door.orientation = 'vertical' AND wall.grid_z = door.grid_z + 1 AND wall.grid_x = door.grid_x))
WHERE door.kind = 'door';

INSERT INTO temp.door_widenings (door_id, wall_id, new_grid_x, new_grid_z)
SELECT door.id, wall.id, wall.grid_x, wall.grid_z
FROM plan_segments AS door
JOIN plan_segments AS wall
  ON wall.room_id = door.room_id
 AND wall.orientation = door.orientation
 AND wall.kind = 'wall'
 AND ((door.orientation = 'horizontal' AND wall.grid_x = door.grid_x - 1 AND wall.grid_z = door.grid_z)
   OR (door.orientation = 'vertical' AND wall.grid_z = door.grid_z - 1 AND wall.grid_x = door.grid_x))
WHERE door.kind = 'door'
  AND door.id NOT IN (SELECT door_id FROM temp.door_widenings)
  AND wall.id NOT IN (SELECT wall_id FROM temp.door_widenings);

DELETE FROM plan_segments WHERE id IN (SELECT wall_id FROM temp.door_widenings);

UPDATE plan_segments
SET span = 2,
    revision = revision + 1,
    grid_x = (SELECT new_grid_x FROM temp.door_widenings WHERE door_id = plan_segments.id),
    grid_z = (SELECT new_grid_z FROM temp.door_widenings WHERE door_id = plan_segments.id)
WHERE id IN (SELECT door_id FROM temp.door_widenings);

DROP TABLE temp.door_widenings;

CREATE TABLE app_preferences (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    walk_speed REAL NOT NULL DEFAULT 8.5 CHECK (walk_speed BETWEEN 2.0 AND 14.0),
    field_of_view REAL NOT NULL DEFAULT 72.0 CHECK (field_of_view BETWEEN 50.0 AND 90.0),
    master_salt BLOB,
    master_hash BLOB CHECK (master_hash IS NULL OR length(master_hash) = 32),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK ((master_salt IS NULL AND master_hash IS NULL)
        OR (master_salt IS NOT NULL AND master_hash IS NOT NULL
            AND length(master_salt) = 16 AND length(master_hash) = 32))
);

INSERT INTO app_preferences (id, created_at, updated_at)
VALUES (1,
        CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
        CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER));

CREATE TABLE door_locks (
    segment_id TEXT PRIMARY KEY NOT NULL REFERENCES plan_segments (id) ON DELETE CASCADE,
    locked_side TEXT NOT NULL CHECK (locked_side IN ('negative', 'positive')),
    question TEXT NOT NULL CHECK (length(question) BETWEEN 1 AND 160),
    answer_salt BLOB NOT NULL CHECK (length(answer_salt) = 16),
    answer_hash BLOB NOT NULL CHECK (length(answer_hash) = 32),
    encrypted_answer BLOB NOT NULL CHECK (length(encrypted_answer) >= 16),
    nonce BLOB NOT NULL CHECK (length(nonce) = 12),
    timeout_seconds INTEGER NOT NULL DEFAULT 300 CHECK (timeout_seconds BETWEEN 30 AND 86400),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
