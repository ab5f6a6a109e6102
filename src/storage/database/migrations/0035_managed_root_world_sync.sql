-- The managed root is mirrored into the database in scan generations, and new top-level entries are
-- shown as boxes in a home world.
ALTER TABLE folder_sources ADD COLUMN sync_owned INTEGER NOT NULL DEFAULT 0 CHECK (sync_owned IN (0, 1));
ALTER TABLE folder_sources ADD COLUMN sync_new_count INTEGER NOT NULL DEFAULT 0 CHECK (sync_new_count >= 0);

CREATE TABLE managed_sync_config (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    home_room_id TEXT REFERENCES rooms (id) ON DELETE SET NULL,
    landing_grid_x INTEGER NOT NULL DEFAULT 4 CHECK (landing_grid_x >= 0),
    landing_grid_z INTEGER NOT NULL DEFAULT 4 CHECK (landing_grid_z >= 0),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE managed_sync_entries (
    entry_key BLOB PRIMARY KEY NOT NULL CHECK (length(entry_key) = 32),
    top_level_key BLOB NOT NULL CHECK (length(top_level_key) = 32),
    parent_entry_key BLOB CHECK (parent_entry_key IS NULL OR length(parent_entry_key) = 32),
    platform TEXT NOT NULL,
    locator_native BLOB NOT NULL,
    locator_hash BLOB NOT NULL UNIQUE CHECK (length(locator_hash) = 32),
    display_name TEXT NOT NULL,
    identity_kind TEXT,
    identity_value BLOB,
    source_kind TEXT NOT NULL CHECK (source_kind IN ('directory', 'file')),
    relative_depth INTEGER NOT NULL CHECK (relative_depth > 0),
    folder_source_id TEXT REFERENCES folder_sources (id) ON DELETE SET NULL,
    last_seen_generation INTEGER NOT NULL CHECK (last_seen_generation > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE INDEX managed_sync_entries_top_level_key_idx ON managed_sync_entries (top_level_key);
CREATE INDEX managed_sync_entries_parent_entry_key_idx ON managed_sync_entries (parent_entry_key);
CREATE INDEX managed_sync_entries_identity_idx ON managed_sync_entries (identity_kind, identity_value);

CREATE TABLE managed_sync_state (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    generation INTEGER NOT NULL DEFAULT 0 CHECK (generation >= 0),
    baseline_complete INTEGER NOT NULL DEFAULT 0 CHECK (baseline_complete IN (0, 1)),
    last_scan_at INTEGER,
    updated_at INTEGER NOT NULL
);
