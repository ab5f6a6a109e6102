-- Each world may keep content of its own on this device. Such sources, boxes, mounted sources and
-- artwork are scoped to the world and never published; the outbox triggers of those tables are
-- created again to record portable rows only.
ALTER TABLE folder_sources ADD COLUMN storage_scope TEXT NOT NULL DEFAULT 'portable'
    CHECK (storage_scope IN ('portable', 'local_world'));
ALTER TABLE folder_sources ADD COLUMN local_world_id TEXT;
ALTER TABLE boxes ADD COLUMN storage_scope TEXT NOT NULL DEFAULT 'portable'
    CHECK (storage_scope IN ('portable', 'local_world'));
ALTER TABLE source_wall_posters ADD COLUMN storage_scope TEXT NOT NULL DEFAULT 'portable'
    CHECK (storage_scope IN ('portable', 'local_world'));
ALTER TABLE poster_assets ADD COLUMN storage_scope TEXT NOT NULL DEFAULT 'portable'
    CHECK (storage_scope IN ('portable', 'local_world'));

CREATE INDEX folder_sources_local_world_idx ON folder_sources (storage_scope, local_world_id);

CREATE TABLE managed_global_references (
    folder_source_id TEXT NOT NULL REFERENCES folder_sources (id) ON DELETE CASCADE,
    world_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    representation_suppressed INTEGER NOT NULL DEFAULT 0 CHECK (representation_suppressed IN (0, 1)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (folder_source_id, world_id)
);

INSERT INTO managed_global_references (folder_source_id, world_id, representation_suppressed, created_at, updated_at)
SELECT entry.folder_source_id, box.room_id, max(entry.representation_suppressed), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
FROM managed_sync_entries AS entry
JOIN boxes AS box ON box.folder_source_id = entry.folder_source_id
WHERE entry.relative_depth = 1 AND entry.folder_source_id IS NOT NULL
GROUP BY entry.folder_source_id, box.room_id;

CREATE TABLE local_world_sync_entries (
    world_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    entry_key BLOB NOT NULL CHECK (length(entry_key) = 32),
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
    representation_suppressed INTEGER NOT NULL DEFAULT 0 CHECK (representation_suppressed IN (0, 1)),
    last_seen_generation INTEGER NOT NULL CHECK (last_seen_generation > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (world_id, entry_key)
);

CREATE INDEX local_world_sync_entries_source_idx ON local_world_sync_entries (folder_source_id);

CREATE TABLE local_world_sync_state (
    world_id TEXT PRIMARY KEY NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    generation INTEGER NOT NULL DEFAULT 0 CHECK (generation >= 0),
    baseline_complete INTEGER NOT NULL DEFAULT 0 CHECK (baseline_complete IN (0, 1)),
    last_scan_at INTEGER,
    updated_at INTEGER NOT NULL
);

CREATE TRIGGER local_source_scope_insert_guard
BEFORE INSERT ON folder_sources
WHEN (NEW.storage_scope = 'local_world') IS NOT (NEW.local_world_id IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'invalid local-world source scope');
END;

CREATE TRIGGER local_source_scope_update_guard
BEFORE UPDATE OF storage_scope, local_world_id ON folder_sources
WHEN (NEW.storage_scope = 'local_world') IS NOT (NEW.local_world_id IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'invalid local-world source scope');
END;

DROP TRIGGER portable_sources_insert;
DROP TRIGGER portable_sources_update;
DROP TRIGGER portable_sources_delete;
DROP TRIGGER portable_boxes_insert;
DROP TRIGGER portable_boxes_update;
DROP TRIGGER portable_boxes_delete;
DROP TRIGGER portable_source_posters_insert;
DROP TRIGGER portable_source_posters_update;
DROP TRIGGER portable_source_posters_delete;
DROP TRIGGER portable_poster_assets_insert;
DROP TRIGGER portable_poster_assets_update;
DROP TRIGGER portable_poster_assets_delete;

CREATE TRIGGER portable_sources_insert
AFTER INSERT ON folder_sources
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
    AND NEW.storage_scope = 'portable'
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
    AND NEW.storage_scope = 'portable'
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
    AND OLD.storage_scope = 'portable'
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
    AND NEW.storage_scope = 'portable'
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
    AND NEW.storage_scope = 'portable'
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
    AND OLD.storage_scope = 'portable'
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

CREATE TRIGGER portable_source_posters_insert
AFTER INSERT ON source_wall_posters
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
    AND NEW.storage_scope = 'portable'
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
    AND NEW.storage_scope = 'portable'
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
    AND OLD.storage_scope = 'portable'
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
    AND NEW.storage_scope = 'portable'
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
    AND NEW.storage_scope = 'portable'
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
    AND OLD.storage_scope = 'portable'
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
