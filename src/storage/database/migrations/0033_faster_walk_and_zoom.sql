-- The walk speed may go up to 40 and the field of view down to 25; the ranges live in the table
-- definition, so the table is rebuilt.
CREATE TABLE app_preferences_v33 (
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
    CHECK ((master_salt IS NULL AND master_hash IS NULL)
        OR (master_salt IS NOT NULL AND master_hash IS NOT NULL
            AND length(master_salt) = 16 AND length(master_hash) = 32))
);

INSERT INTO app_preferences_v33 (
    id, walk_speed, field_of_view, master_salt, master_hash, revision, created_at, updated_at,
    sound_enabled, lighting_mode, light_brightness, location_name, latitude, longitude, language,
    active_room_id, pause_videos_out_of_view, pause_videos_outside_active_room, max_active_videos)
SELECT
    id, walk_speed, field_of_view, master_salt, master_hash, revision, created_at, updated_at,
    sound_enabled, lighting_mode, light_brightness, location_name, latitude, longitude, language,
    active_room_id, pause_videos_out_of_view, pause_videos_outside_active_room, max_active_videos
FROM app_preferences;

DROP TABLE app_preferences;
ALTER TABLE app_preferences_v33 RENAME TO app_preferences;
