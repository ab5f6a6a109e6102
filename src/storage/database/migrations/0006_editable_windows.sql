-- A wall segment may be a window.
ALTER TABLE plan_segments ADD COLUMN is_window INTEGER NOT NULL DEFAULT 0 CHECK (is_window IN (0, 1));
