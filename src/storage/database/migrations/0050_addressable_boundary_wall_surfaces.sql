-- The one-metre faces of the outer walls may be stored as segments of their own, tagged by side.
ALTER TABLE plan_segments ADD COLUMN boundary_side TEXT
    CHECK (boundary_side IS NULL OR boundary_side IN ('north', 'south', 'west', 'east'));

CREATE INDEX plan_segments_boundary_side_idx ON plan_segments (room_id, boundary_side)
    WHERE boundary_side IS NOT NULL;
