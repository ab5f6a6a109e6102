-- The walk speed may go up to 24; the range lives in the table definition, so the table is rebuilt.
CREATE TABLE app_preferences_v13 (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    walk_speed REAL NOT NULL DEFAULT 8.5 CHECK (walk_speed BETWEEN 2.0 AND 24.0),
    field_of_view REAL NOT NULL DEFAULT 72.0 CHECK (field_of_view BETWEEN 50.0 AND 90.0),
    master_salt BLOB,
    master_hash BLOB CHECK (master_hash IS NULL OR length(master_hash) = 32),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    sound_enabled INTEGER NOT NULL DEFAULT 1 CHECK (sound_enabled IN (0, 1)),
    CHECK ((master_salt IS NULL AND master_hash IS NULL)
        OR (master_salt IS NOT NULL AND master_hash IS NOT NULL
            AND length(master_salt) = 16 AND length(master_hash) = 32))
);

INSERT INTO app_preferences_v13 (id, walk_speed, field_of_view, master_salt, master_hash, revision,
                                 created_at, updated_at, sound_enabled)
SELECT id, walk_speed, field_of_view, master_salt, master_hash, revision,
       created_at, updated_at, sound_enabled
FROM app_preferences;

DROP TABLE app_preferences;
ALTER TABLE app_preferences_v13 RENAME TO app_preferences;
