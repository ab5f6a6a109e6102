-- Older or duplicate portable identifiers of sources and placements, and how a placement was made.
CREATE TABLE portable_source_aliases (
    alias_source_id TEXT PRIMARY KEY NOT NULL,
    canonical_source_id TEXT,
    relative_path_key BLOB CHECK (relative_path_key IS NULL OR length(relative_path_key) = 32),
    tombstone INTEGER NOT NULL DEFAULT 0 CHECK (tombstone IN (0, 1)),
    lamport_clock INTEGER NOT NULL DEFAULT 0 CHECK (lamport_clock >= 0),
    device_id TEXT,
    operation_id TEXT,
    vector_clock_json TEXT NOT NULL DEFAULT '{}',
    payload_json TEXT,
    updated_at INTEGER NOT NULL,
    CHECK (tombstone = 0 OR payload_json IS NULL)
);

CREATE INDEX portable_source_aliases_canonical_idx ON portable_source_aliases (canonical_source_id);
CREATE INDEX portable_source_aliases_relative_path_idx ON portable_source_aliases (relative_path_key);

CREATE TABLE portable_placement_aliases (
    alias_placement_id TEXT PRIMARY KEY NOT NULL,
    canonical_placement_id TEXT,
    canonical_source_id TEXT,
    placement_kind TEXT CHECK (placement_kind IS NULL OR placement_kind IN ('automatic', 'explicit')),
    tombstone INTEGER NOT NULL DEFAULT 0 CHECK (tombstone IN (0, 1)),
    lamport_clock INTEGER NOT NULL DEFAULT 0 CHECK (lamport_clock >= 0),
    device_id TEXT,
    operation_id TEXT,
    vector_clock_json TEXT NOT NULL DEFAULT '{}',
    payload_json TEXT,
    updated_at INTEGER NOT NULL,
    CHECK (tombstone = 0 OR payload_json IS NULL)
);

CREATE INDEX portable_placement_aliases_canonical_idx ON portable_placement_aliases (canonical_placement_id);
CREATE INDEX portable_placement_aliases_source_idx ON portable_placement_aliases (canonical_source_id);

ALTER TABLE boxes ADD COLUMN portable_placement_kind TEXT NOT NULL DEFAULT 'explicit'
    CHECK (portable_placement_kind IN ('automatic', 'explicit'));
ALTER TABLE source_wall_posters ADD COLUMN portable_placement_kind TEXT NOT NULL DEFAULT 'explicit'
    CHECK (portable_placement_kind IN ('automatic', 'explicit'));
