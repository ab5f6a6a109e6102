-- A mirrored entry may be kept from showing up as a box again.
ALTER TABLE managed_sync_entries ADD COLUMN representation_suppressed INTEGER NOT NULL DEFAULT 0
    CHECK (representation_suppressed IN (0, 1));
