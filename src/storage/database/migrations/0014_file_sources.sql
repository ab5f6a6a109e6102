-- A source may be a single file as well as a folder.
ALTER TABLE folder_sources ADD COLUMN source_kind TEXT NOT NULL DEFAULT 'directory'
    CHECK (source_kind IN ('directory', 'file'));
