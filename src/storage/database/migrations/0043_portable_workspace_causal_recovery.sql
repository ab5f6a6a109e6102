-- The placement a box's winning version asked for, kept apart from the collision-free row that was
-- actually stored.
CREATE TABLE portable_box_placement_intents (
    entity_id TEXT PRIMARY KEY NOT NULL,
    room_id TEXT NOT NULL,
    folder_source_id TEXT NOT NULL,
    placement_kind TEXT NOT NULL DEFAULT 'explicit' CHECK (placement_kind IN ('automatic', 'explicit')),
    size_preset TEXT NOT NULL CHECK (size_preset IN ('normal', 'wide', 'deep', 'high', 'large')),
    desired_grid_x INTEGER NOT NULL,
    desired_grid_y INTEGER NOT NULL CHECK (desired_grid_y >= 0),
    desired_grid_z INTEGER NOT NULL,
    desired_rotation_quarter_turns INTEGER NOT NULL CHECK (desired_rotation_quarter_turns BETWEEN 0 AND 3),
    lamport_clock INTEGER NOT NULL CHECK (lamport_clock >= 0),
    device_id TEXT NOT NULL CHECK (length(device_id) = 36),
    operation_id TEXT NOT NULL CHECK (length(operation_id) = 36),
    vector_clock_json TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    materialized INTEGER NOT NULL DEFAULT 1 CHECK (materialized IN (0, 1)),
    updated_at INTEGER NOT NULL
);

CREATE INDEX portable_box_placement_intents_room_idx ON portable_box_placement_intents (room_id);
CREATE INDEX portable_box_placement_intents_source_idx ON portable_box_placement_intents (folder_source_id);
