-- The database becomes a projection of the portable workspace. Local changes of portable rows are
-- recorded in an outbox by triggers, in the same transaction as the change; the appliers of other
-- devices' changes switch the triggers off inside their own transactions.
CREATE TABLE portable_workspace_identity (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    workspace_id TEXT NOT NULL CHECK (length(workspace_id) = 36),
    local_device_id TEXT NOT NULL CHECK (length(local_device_id) = 36),
    protocol_version INTEGER NOT NULL DEFAULT 1 CHECK (protocol_version = 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE portable_sync_runtime (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    suppress_outbox INTEGER NOT NULL DEFAULT 0 CHECK (suppress_outbox IN (0, 1))
);

CREATE TABLE portable_entity_versions (
    entity_kind TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    lamport_clock INTEGER NOT NULL CHECK (lamport_clock >= 0),
    device_id TEXT NOT NULL CHECK (length(device_id) = 36),
    operation_id TEXT NOT NULL CHECK (length(operation_id) = 36),
    payload_hash BLOB NOT NULL CHECK (length(payload_hash) = 32),
    vector_clock_json TEXT NOT NULL,
    tombstone INTEGER NOT NULL CHECK (tombstone IN (0, 1)),
    payload_json TEXT,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (entity_kind, entity_id),
    CHECK ((tombstone = 1 AND payload_json IS NULL) OR (tombstone = 0 AND payload_json IS NOT NULL))
);

CREATE TABLE portable_source_bindings (
    portable_source_id TEXT PRIMARY KEY NOT NULL,
    platform TEXT NOT NULL CHECK (platform IN ('windows', 'macos', 'linux')),
    locator_native BLOB NOT NULL,
    locator_hash BLOB NOT NULL CHECK (length(locator_hash) = 32),
    identity_kind TEXT,
    identity_value BLOB,
    available INTEGER NOT NULL DEFAULT 1 CHECK (available IN (0, 1)),
    updated_at INTEGER NOT NULL
);

CREATE TABLE portable_workspace_outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entity_kind TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    tombstone INTEGER NOT NULL DEFAULT 0 CHECK (tombstone IN (0, 1)),
    generation INTEGER NOT NULL DEFAULT 1 CHECK (generation > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (entity_kind, entity_id)
);

CREATE TABLE portable_pending_publication (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    sequence INTEGER NOT NULL CHECK (sequence > 0),
    operation_id TEXT NOT NULL UNIQUE CHECK (length(operation_id) = 36),
    envelope_json TEXT NOT NULL,
    envelope_hash BLOB NOT NULL CHECK (length(envelope_hash) = 32),
    outbox_generations_json TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE portable_applied_operations (
    operation_id TEXT PRIMARY KEY NOT NULL CHECK (length(operation_id) = 36),
    device_id TEXT NOT NULL CHECK (length(device_id) = 36),
    sequence INTEGER NOT NULL CHECK (sequence > 0),
    envelope_hash BLOB NOT NULL CHECK (length(envelope_hash) = 32),
    applied_at INTEGER NOT NULL,
    UNIQUE (device_id, sequence)
);

CREATE TABLE portable_device_clocks (
    device_id TEXT PRIMARY KEY NOT NULL CHECK (length(device_id) = 36),
    highest_sequence INTEGER NOT NULL DEFAULT 0 CHECK (highest_sequence >= 0),
    highest_lamport INTEGER NOT NULL DEFAULT 0 CHECK (highest_lamport >= 0),
    updated_at INTEGER NOT NULL
);

CREATE TABLE portable_tombstones (
    entity_kind TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    lamport_clock INTEGER NOT NULL CHECK (lamport_clock >= 0),
    device_id TEXT NOT NULL CHECK (length(device_id) = 36),
    operation_id TEXT NOT NULL CHECK (length(operation_id) = 36),
    created_at INTEGER NOT NULL,
    PRIMARY KEY (entity_kind, entity_id)
);

CREATE TABLE sync_conflicts (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    entity_kind TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    winning_operation_id TEXT NOT NULL CHECK (length(winning_operation_id) = 36),
    losing_operation_id TEXT NOT NULL CHECK (length(losing_operation_id) = 36),
    losing_payload_json TEXT,
    detected_at INTEGER NOT NULL,
    resolved_at INTEGER,
    UNIQUE (entity_kind, entity_id, winning_operation_id, losing_operation_id)
);

CREATE TABLE portable_checkpoint_status (
    device_id TEXT PRIMARY KEY NOT NULL CHECK (length(device_id) = 36),
    highest_sequence INTEGER NOT NULL CHECK (highest_sequence >= 0),
    checkpoint_id TEXT CHECK (checkpoint_id IS NULL OR length(checkpoint_id) = 36),
    checkpoint_hash BLOB CHECK (checkpoint_hash IS NULL OR length(checkpoint_hash) = 32),
    vector_clock_json TEXT NOT NULL DEFAULT '{}',
    imported_at INTEGER,
    created_at INTEGER,
    updated_at INTEGER NOT NULL
);

CREATE TABLE portable_sync_status (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    local_sequence INTEGER NOT NULL DEFAULT 0 CHECK (local_sequence >= 0),
    lamport_clock INTEGER NOT NULL DEFAULT 0 CHECK (lamport_clock >= 0),
    status TEXT NOT NULL DEFAULT 'up_to_date'
        CHECK (status IN ('up_to_date', 'publishing_changes', 'applying_changes',
                          'waiting_for_locally_available_files', 'conflict_requires_attention',
                          'workspace_metadata_is_invalid')),
    last_error_code TEXT,
    last_synchronized_at INTEGER,
    updated_at INTEGER NOT NULL
);

INSERT INTO portable_sync_runtime (id, suppress_outbox) VALUES (1, 0);

INSERT INTO portable_sync_status (id, local_sequence, lamport_clock, status, last_error_code,
                                  last_synchronized_at, updated_at)
VALUES (1, 0, 0, 'up_to_date', NULL, NULL, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER));

CREATE TRIGGER portable_rooms_insert
AFTER INSERT ON rooms
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('room', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_rooms_update
AFTER UPDATE ON rooms
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
    AND (NEW.name IS NOT OLD.name
        OR NEW.sort_order IS NOT OLD.sort_order
        OR NEW.grid_width IS NOT OLD.grid_width
        OR NEW.grid_depth IS NOT OLD.grid_depth
        OR NEW.ceiling_color IS NOT OLD.ceiling_color
        OR NEW.floor_color IS NOT OLD.floor_color
        OR NEW.boundary_north_color IS NOT OLD.boundary_north_color
        OR NEW.boundary_south_color IS NOT OLD.boundary_south_color
        OR NEW.boundary_west_color IS NOT OLD.boundary_west_color
        OR NEW.boundary_east_color IS NOT OLD.boundary_east_color
        OR NEW.entry_x IS NOT OLD.entry_x
        OR NEW.entry_z IS NOT OLD.entry_z
        OR NEW.entry_yaw IS NOT OLD.entry_yaw)
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('room', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_rooms_delete
AFTER DELETE ON rooms
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('room', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_preferences_update
AFTER UPDATE ON app_preferences
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
    AND (NEW.walk_speed IS NOT OLD.walk_speed
        OR NEW.field_of_view IS NOT OLD.field_of_view
        OR NEW.sound_enabled IS NOT OLD.sound_enabled
        OR NEW.lighting_mode IS NOT OLD.lighting_mode
        OR NEW.light_brightness IS NOT OLD.light_brightness
        OR NEW.location_name IS NOT OLD.location_name
        OR NEW.latitude IS NOT OLD.latitude
        OR NEW.longitude IS NOT OLD.longitude
        OR NEW.language IS NOT OLD.language
        OR NEW.pause_videos_out_of_view IS NOT OLD.pause_videos_out_of_view
        OR NEW.pause_videos_outside_active_room IS NOT OLD.pause_videos_outside_active_room
        OR NEW.max_active_videos IS NOT OLD.max_active_videos
        OR NEW.keyboard_look_speed IS NOT OLD.keyboard_look_speed
        OR NEW.appearance_theme IS NOT OLD.appearance_theme)
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('preferences', '1', 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_sources_insert
AFTER INSERT ON folder_sources
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('source', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_sources_update
AFTER UPDATE ON folder_sources
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
    AND (NEW.display_name IS NOT OLD.display_name
        OR NEW.source_kind IS NOT OLD.source_kind
        OR NEW.managed IS NOT OLD.managed)
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('source', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_sources_delete
AFTER DELETE ON folder_sources
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('source', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_boxes_insert
AFTER INSERT ON boxes
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('box', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_boxes_update
AFTER UPDATE ON boxes
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('box', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_boxes_delete
AFTER DELETE ON boxes
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('box', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_segments_insert
AFTER INSERT ON plan_segments
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('segment', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_segments_update
AFTER UPDATE ON plan_segments
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('segment', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_segments_delete
AFTER DELETE ON plan_segments
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('segment', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_lights_insert
AFTER INSERT ON plan_lights
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('light', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_lights_update
AFTER UPDATE ON plan_lights
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('light', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_lights_delete
AFTER DELETE ON plan_lights
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('light', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_lines_insert
AFTER INSERT ON floor_lines
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('floor_line', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_lines_update
AFTER UPDATE ON floor_lines
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('floor_line', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_lines_delete
AFTER DELETE ON floor_lines
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('floor_line', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_cabinets_insert
AFTER INSERT ON cabinets
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('cabinet', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_cabinets_update
AFTER UPDATE ON cabinets
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('cabinet', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_cabinets_delete
AFTER DELETE ON cabinets
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('cabinet', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_wall_posters_insert
AFTER INSERT ON wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('wall_poster', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_wall_posters_update
AFTER UPDATE ON wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('wall_poster', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_wall_posters_delete
AFTER DELETE ON wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('wall_poster', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_source_posters_insert
AFTER INSERT ON source_wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('source_wall_poster', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_source_posters_update
AFTER UPDATE ON source_wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('source_wall_poster', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_source_posters_delete
AFTER DELETE ON source_wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('source_wall_poster', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_poster_assets_insert
AFTER INSERT ON poster_assets
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('poster_asset', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_poster_assets_update
AFTER UPDATE ON poster_assets
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('poster_asset', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_poster_assets_delete
AFTER DELETE ON poster_assets
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('poster_asset', OLD.id, 1, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_incoming_insert
AFTER INSERT ON managed_sync_config
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('incoming', '1', 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

CREATE TRIGGER portable_incoming_update
AFTER UPDATE ON managed_sync_config
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('incoming', '1', 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;

-- Everything that already exists is published once.
INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'preferences', '1', 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM app_preferences WHERE id = 1;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'room', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM rooms;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'source', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM folder_sources;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'box', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM boxes;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'segment', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM plan_segments;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'light', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM plan_lights;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'floor_line', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM floor_lines;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'cabinet', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM cabinets;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'wall_poster', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM wall_posters;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'source_wall_poster', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM source_wall_posters;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'poster_asset', id, 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM poster_assets;

INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
SELECT 'incoming', '1', 0, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM managed_sync_config WHERE id = 1;
