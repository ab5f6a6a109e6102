-- A door may lead into another world.
ALTER TABLE plan_segments ADD COLUMN portal_target_room_id TEXT REFERENCES rooms (id) ON DELETE SET NULL;

CREATE INDEX plan_segments_portal_target_room_id_idx ON plan_segments (portal_target_room_id)
    WHERE portal_target_room_id IS NOT NULL;
