-- A light or dark interface.
ALTER TABLE app_preferences ADD COLUMN appearance_theme TEXT NOT NULL DEFAULT 'light'
    CHECK (appearance_theme IN ('light', 'dark'));
