-- Worlds grow to at least 400 x 400 cells; what stands in them moves along so that it stays centred.
-- Unique cells are checked row by row, so every shift passes through a far-away column first.
CREATE TEMP TABLE room_expansions (
    room_id TEXT PRIMARY KEY NOT NULL,
    shift_x INTEGER NOT NULL,
    shift_z INTEGER NOT NULL
);

INSERT INTO temp.room_expansions (room_id, shift_x, shift_z)
SELECT id, max(0, (400 - grid_width) / 2), max(0, (400 - grid_depth) / 2)
FROM rooms
WHERE grid_width < 400 OR grid_depth < 400;

UPDATE boxes
SET grid_x = grid_x + 1000000000 + (SELECT shift_x FROM temp.room_expansions WHERE room_id = boxes.room_id),
    grid_z = grid_z + (SELECT shift_z FROM temp.room_expansions WHERE room_id = boxes.room_id)
WHERE room_id IN (SELECT room_id FROM temp.room_expansions);
UPDATE boxes SET grid_x = grid_x - 1000000000 WHERE grid_x >= 500000000;

UPDATE plan_segments
SET grid_x = grid_x + 1000000000
           + (SELECT shift_x FROM temp.room_expansions WHERE room_id = plan_segments.room_id),
    grid_z = grid_z + (SELECT shift_z FROM temp.room_expansions WHERE room_id = plan_segments.room_id)
WHERE room_id IN (SELECT room_id FROM temp.room_expansions);
UPDATE plan_segments SET grid_x = grid_x - 1000000000 WHERE grid_x >= 500000000;

UPDATE plan_lights
SET grid_x = grid_x + 1000000000
           + (SELECT shift_x FROM temp.room_expansions WHERE room_id = plan_lights.room_id),
    grid_z = grid_z + (SELECT shift_z FROM temp.room_expansions WHERE room_id = plan_lights.room_id)
WHERE room_id IN (SELECT room_id FROM temp.room_expansions);
UPDATE plan_lights SET grid_x = grid_x - 1000000000 WHERE grid_x >= 500000000;

UPDATE rooms
SET grid_width = max(grid_width, 400),
    grid_depth = max(grid_depth, 400),
    updated_at = CAST(strftime('%s', 'now') AS INTEGER) * 1000
WHERE id IN (SELECT room_id FROM temp.room_expansions);

DROP TABLE temp.room_expansions;
