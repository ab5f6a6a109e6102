-- How fast the arrow keys turn the view.
ALTER TABLE app_preferences ADD COLUMN keyboard_look_speed REAL NOT NULL DEFAULT 1.8
    CHECK (keyboard_look_speed BETWEEN 0.4 AND 4.0);
