-- Sound can be switched off.
ALTER TABLE app_preferences ADD COLUMN sound_enabled INTEGER NOT NULL DEFAULT 1 CHECK (sound_enabled IN (0, 1));
