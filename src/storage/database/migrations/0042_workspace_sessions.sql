-- The device-local set of open workspace items of each world.
CREATE TABLE workspace_session_settings (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    max_open_items INTEGER NOT NULL DEFAULT 32 CHECK (max_open_items IN (16, 32, 64)),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    updated_at INTEGER NOT NULL
);

INSERT INTO workspace_session_settings (id, max_open_items, revision, updated_at)
VALUES (1, 32, 1, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER));

CREATE TABLE workspace_sessions (
    room_id TEXT PRIMARY KEY NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    active_item_id TEXT,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE workspace_source_refs (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    box_id TEXT NOT NULL REFERENCES boxes (id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    relative_locator_native BLOB NOT NULL,
    created_at INTEGER NOT NULL,
    UNIQUE (box_id, platform, relative_locator_native)
);

CREATE TABLE workspace_items (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    item_kind TEXT NOT NULL CHECK (item_kind IN ('text', 'pdf', 'image', 'svg', 'local_video', 'youtube',
                                                 'terminal', 'native_app', 'expanded_folder')),
    object_id TEXT NOT NULL CHECK (length(object_id) = 36),
    source_ref TEXT,
    content_type TEXT NOT NULL,
    title TEXT NOT NULL,
    presentation_mode TEXT NOT NULL CHECK (presentation_mode IN ('spatial', 'overlay', 'preview')),
    lifecycle_status TEXT NOT NULL CHECK (lifecycle_status IN ('open', 'minimized', 'suspended', 'unavailable')),
    pinned INTEGER NOT NULL DEFAULT 0 CHECK (pinned IN (0, 1)),
    last_focused_at INTEGER,
    last_used_at INTEGER NOT NULL,
    transform_json TEXT,
    viewer_state_json TEXT NOT NULL,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (room_id, item_kind, object_id, source_ref)
);

CREATE INDEX workspace_items_room_recent_idx ON workspace_items (room_id, last_used_at DESC);

CREATE TABLE workspace_recovery_drafts (
    workspace_item_id TEXT PRIMARY KEY NOT NULL REFERENCES workspace_items (id) ON DELETE CASCADE,
    source_fingerprint BLOB NOT NULL CHECK (length(source_fingerprint) = 32),
    content TEXT NOT NULL,
    byte_count INTEGER NOT NULL CHECK (byte_count BETWEEN 0 AND 1048576),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
