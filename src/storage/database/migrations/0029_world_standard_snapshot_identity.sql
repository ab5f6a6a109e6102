-- The package lineage of a world: canonical address, derivation and the imported snapshot.
CREATE TABLE world_standard_metadata (
    world_id TEXT PRIMARY KEY NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    canonical_url TEXT,
    derived_from_json TEXT,
    imported_snapshot_digest TEXT,
    imported_revision INTEGER NOT NULL DEFAULT 1 CHECK (imported_revision >= 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
