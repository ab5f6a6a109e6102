-- The graphics fitted to a slow renderer may draw at a quarter of the window's resolution. The allowed
-- scales live in the table definition, so the table is rebuilt; its update trigger goes with the old
-- table and is made again.
CREATE TABLE app_preferences_v55 (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    walk_speed REAL NOT NULL DEFAULT 8.5 CHECK (walk_speed BETWEEN 2.0 AND 40.0),
    field_of_view REAL NOT NULL DEFAULT 72.0 CHECK (field_of_view BETWEEN 25.0 AND 90.0),
    master_salt BLOB,
    master_hash BLOB CHECK (master_hash IS NULL OR length(master_hash) = 32),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    sound_enabled INTEGER NOT NULL DEFAULT 1 CHECK (sound_enabled IN (0, 1)),
    lighting_mode TEXT NOT NULL DEFAULT 'manual' CHECK (lighting_mode IN ('manual', 'astronomical')),
    light_brightness REAL NOT NULL DEFAULT 1.0 CHECK (light_brightness BETWEEN 0.0 AND 2.0),
    location_name TEXT NOT NULL DEFAULT 'Amsterdam' CHECK (length(location_name) BETWEEN 1 AND 100),
    latitude REAL NOT NULL DEFAULT 52.3676 CHECK (latitude BETWEEN -90.0 AND 90.0),
    longitude REAL NOT NULL DEFAULT 4.9041 CHECK (longitude BETWEEN -180.0 AND 180.0),
    language TEXT NOT NULL DEFAULT 'en' CHECK (length(language) BETWEEN 2 AND 16),
    active_room_id TEXT,
    pause_videos_out_of_view INTEGER NOT NULL DEFAULT 1 CHECK (pause_videos_out_of_view IN (0, 1)),
    pause_videos_outside_active_room INTEGER NOT NULL DEFAULT 1
        CHECK (pause_videos_outside_active_room IN (0, 1)),
    max_active_videos INTEGER NOT NULL DEFAULT 3 CHECK (max_active_videos BETWEEN 1 AND 8),
    keyboard_look_speed REAL NOT NULL DEFAULT 1.8 CHECK (keyboard_look_speed BETWEEN 0.4 AND 4.0),
    appearance_theme TEXT NOT NULL DEFAULT 'light' CHECK (appearance_theme IN ('light', 'dark')),
    terminal_safety_acknowledged INTEGER NOT NULL DEFAULT 0 CHECK (terminal_safety_acknowledged IN (0, 1)),
    max_open_workspace_items INTEGER NOT NULL DEFAULT 32 CHECK (max_open_workspace_items IN (16, 32, 64)),
    render_distance_chunks INTEGER NOT NULL DEFAULT 3 CHECK (render_distance_chunks IN (1, 3, 5, 7)),
    max_rendered_objects INTEGER
        CHECK (max_rendered_objects IS NULL OR max_rendered_objects IN (500, 1000, 2000, 5000, 10000, 20000)),
    frame_rate_limit INTEGER DEFAULT 60 CHECK (frame_rate_limit IS NULL OR frame_rate_limit IN (30, 60, 90, 120)),
    resolution_scale_percent INTEGER NOT NULL DEFAULT 100
        CHECK (resolution_scale_percent IN (25, 50, 75, 100, 125, 150)),
    anti_aliasing INTEGER NOT NULL DEFAULT 1 CHECK (anti_aliasing IN (0, 1)),
    max_shadow_lights INTEGER NOT NULL DEFAULT 4 CHECK (max_shadow_lights IN (0, 1, 2, 4, 8)),
    shadow_resolution INTEGER NOT NULL DEFAULT 512 CHECK (shadow_resolution IN (256, 512, 1024)),
    labels_enabled INTEGER NOT NULL DEFAULT 1 CHECK (labels_enabled IN (0, 1)),
    posters_enabled INTEGER NOT NULL DEFAULT 1 CHECK (posters_enabled IN (0, 1)),
    transparency_enabled INTEGER NOT NULL DEFAULT 1 CHECK (transparency_enabled IN (0, 1)),
    decorations_enabled INTEGER NOT NULL DEFAULT 1 CHECK (decorations_enabled IN (0, 1)),
    floor_lines_enabled INTEGER NOT NULL DEFAULT 1 CHECK (floor_lines_enabled IN (0, 1)),
    graphics_chosen INTEGER NOT NULL DEFAULT 0 CHECK (graphics_chosen IN (0, 1)),
    CHECK ((master_salt IS NULL AND master_hash IS NULL)
        OR (master_salt IS NOT NULL AND master_hash IS NOT NULL
            AND length(master_salt) = 16 AND length(master_hash) = 32))
);

INSERT INTO app_preferences_v55 (
    id, walk_speed, field_of_view, master_salt, master_hash, revision, created_at, updated_at,
    sound_enabled, lighting_mode, light_brightness, location_name, latitude, longitude, language,
    active_room_id, pause_videos_out_of_view, pause_videos_outside_active_room, max_active_videos,
    keyboard_look_speed, appearance_theme, terminal_safety_acknowledged, max_open_workspace_items,
    render_distance_chunks, max_rendered_objects, frame_rate_limit, resolution_scale_percent, anti_aliasing,
    max_shadow_lights, shadow_resolution, labels_enabled, posters_enabled, transparency_enabled,
    decorations_enabled, floor_lines_enabled, graphics_chosen)
SELECT
    id, walk_speed, field_of_view, master_salt, master_hash, revision, created_at, updated_at,
    sound_enabled, lighting_mode, light_brightness, location_name, latitude, longitude, language,
    active_room_id, pause_videos_out_of_view, pause_videos_outside_active_room, max_active_videos,
    keyboard_look_speed, appearance_theme, terminal_safety_acknowledged, max_open_workspace_items,
    render_distance_chunks, max_rendered_objects, frame_rate_limit, resolution_scale_percent, anti_aliasing,
    max_shadow_lights, shadow_resolution, labels_enabled, posters_enabled, transparency_enabled,
    decorations_enabled, floor_lines_enabled, graphics_chosen
FROM app_preferences;

DROP TABLE app_preferences;
ALTER TABLE app_preferences_v55 RENAME TO app_preferences;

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
