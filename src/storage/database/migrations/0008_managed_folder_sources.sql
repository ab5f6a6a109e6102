-- Sources that live below the managed root are marked as such.
ALTER TABLE folder_sources ADD COLUMN managed INTEGER NOT NULL DEFAULT 0 CHECK (managed IN (0, 1));
