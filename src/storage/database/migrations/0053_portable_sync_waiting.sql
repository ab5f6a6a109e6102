-- What the synchronisation waits for while a change file it needs is missing: the device, the sequence,
-- the device's name as its folder told it, and since when; and the error the last pass failed with.
ALTER TABLE portable_sync_status ADD COLUMN waiting_device_id TEXT;
ALTER TABLE portable_sync_status ADD COLUMN waiting_device_name TEXT;
ALTER TABLE portable_sync_status ADD COLUMN waiting_sequence INTEGER;
ALTER TABLE portable_sync_status ADD COLUMN waiting_since INTEGER;
ALTER TABLE portable_sync_status ADD COLUMN last_failure_json TEXT;
