-- Worlds larger than 200 cells along an axis shrink to 200 x 200 around their centre. What moves out
-- of the grid goes: segments and lights are deleted, floor lines are clipped to the border and
-- deleted once nothing of them is left. Unique cells are checked row by row, so every shift passes
-- through a far-away column first.
CREATE TEMP TABLE room_shrinks (
    room_id TEXT PRIMARY KEY NOT NULL,
    shift_x INTEGER NOT NULL,
    shift_z INTEGER NOT NULL
);

INSERT INTO temp.room_shrinks (room_id, shift_x, shift_z)
SELECT id, -max(0, (grid_width - 200) / 2), -max(0, (grid_depth - 200) / 2)
FROM rooms
WHERE grid_width > 200 OR grid_depth > 200;

UPDATE boxes
SET grid_x = grid_x + 1000000000 + (SELECT shift_x FROM temp.room_shrinks WHERE room_id = boxes.room_id),
    grid_z = grid_z + (SELECT shift_z FROM temp.room_shrinks WHERE room_id = boxes.room_id),
    revision = revision + 1
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks);
UPDATE boxes SET grid_x = grid_x - 1000000000 WHERE grid_x >= 500000000;

UPDATE plan_segments
SET grid_x = grid_x + 1000000000
           + (SELECT shift_x FROM temp.room_shrinks WHERE room_id = plan_segments.room_id),
    grid_z = grid_z + (SELECT shift_z FROM temp.room_shrinks WHERE room_id = plan_segments.room_id),
    revision = revision + 1
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks);
UPDATE plan_segments SET grid_x = grid_x - 1000000000 WHERE grid_x >= 500000000;

UPDATE plan_lights
SET grid_x = grid_x + 1000000000
           + (SELECT shift_x FROM temp.room_shrinks WHERE room_id = plan_lights.room_id),
    grid_z = grid_z + (SELECT shift_z FROM temp.room_shrinks WHERE room_id = plan_lights.room_id),
    revision = revision + 1
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks);
UPDATE plan_lights SET grid_x = grid_x - 1000000000 WHERE grid_x >= 500000000;

UPDATE floor_lines
SET start_grid_x = start_grid_x + (SELECT shift_x FROM temp.room_shrinks WHERE room_id = floor_lines.room_id),
    start_grid_z = start_grid_z + (SELECT shift_z FROM temp.room_shrinks WHERE room_id = floor_lines.room_id),
    end_grid_x = end_grid_x + (SELECT shift_x FROM temp.room_shrinks WHERE room_id = floor_lines.room_id),
    end_grid_z = end_grid_z + (SELECT shift_z FROM temp.room_shrinks WHERE room_id = floor_lines.room_id),
    revision = revision + 1
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks);

DELETE FROM plan_segments
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks)
  AND (grid_x < 0 OR grid_z < 0
       OR (orientation = 'horizontal' AND (grid_x + span > 200 OR grid_z > 200))
       OR (orientation = 'vertical' AND (grid_z + span > 200 OR grid_x > 200)));

DELETE FROM plan_lights
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks)
  AND (grid_x < 0 OR grid_x > 200 OR grid_z < 0 OR grid_z > 200);

-- A clipped line whose two ends fall on one point cannot be stored, so it goes before the clipping.
DELETE FROM floor_lines
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks)
  AND max(0, min(200, start_grid_x)) = max(0, min(200, end_grid_x))
  AND max(0, min(200, start_grid_z)) = max(0, min(200, end_grid_z));

UPDATE floor_lines
SET start_grid_x = max(0, min(200, start_grid_x)),
    start_grid_z = max(0, min(200, start_grid_z)),
    end_grid_x = max(0, min(200, end_grid_x)),
    end_grid_z = max(0, min(200, end_grid_z))
WHERE room_id IN (SELECT room_id FROM temp.room_shrinks);

UPDATE rooms
SET grid_width = 200,
    grid_depth = 200,
    revision = revision + 1
WHERE id IN (SELECT room_id FROM temp.room_shrinks);

DROP TABLE temp.room_shrinks;
