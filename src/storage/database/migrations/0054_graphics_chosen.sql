-- Whether this device's graphics settings were chosen by its user (on the settings page) or are still the
-- default or the level the program fitted to the renderer, which the program may lower again.
ALTER TABLE app_preferences ADD COLUMN graphics_chosen INTEGER NOT NULL DEFAULT 0 CHECK (graphics_chosen IN (0, 1));
