-- Whether the user has read the terminal safety notice on this device.
ALTER TABLE app_preferences ADD COLUMN terminal_safety_acknowledged INTEGER NOT NULL DEFAULT 0
    CHECK (terminal_safety_acknowledged IN (0, 1));
