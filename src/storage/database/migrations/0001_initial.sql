-- Worlds (rooms), the registered folders and the boxes that place them on a room's grid.
CREATE TABLE rooms (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0,
    grid_width INTEGER NOT NULL CHECK (grid_width > 0),
    grid_depth INTEGER NOT NULL CHECK (grid_depth > 0),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE folder_sources (
    id TEXT PRIMARY KEY NOT NULL,
    platform TEXT NOT NULL CHECK (platform IN ('windows', 'macos', 'linux')),
    locator_native BLOB NOT NULL,
    locator_hash BLOB NOT NULL UNIQUE CHECK (length(locator_hash) = 32),
    display_name TEXT NOT NULL,
    identity_kind TEXT,
    identity_value BLOB,
    status TEXT NOT NULL DEFAULT 'available'
        CHECK (status IN ('available', 'missing', 'permission_denied', 'offline')),
    last_seen_at INTEGER,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE boxes (
    id TEXT PRIMARY KEY NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE RESTRICT,
    folder_source_id TEXT NOT NULL UNIQUE REFERENCES folder_sources (id) ON DELETE RESTRICT,
    label_override TEXT,
    color TEXT NOT NULL,
    grid_x INTEGER NOT NULL,
    grid_z INTEGER NOT NULL,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (room_id, grid_x, grid_z)
);

CREATE INDEX boxes_room_id_idx ON boxes (room_id);
