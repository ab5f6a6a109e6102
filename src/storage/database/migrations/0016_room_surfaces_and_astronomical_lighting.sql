-- Ceilings get a colour; lighting may follow the sun at a chosen place.
ALTER TABLE rooms ADD COLUMN ceiling_color TEXT NOT NULL DEFAULT '#C7C4BC'
    CHECK (length(ceiling_color) = 7 AND substr(ceiling_color, 1, 1) = '#');

ALTER TABLE app_preferences ADD COLUMN lighting_mode TEXT NOT NULL DEFAULT 'manual'
    CHECK (lighting_mode IN ('manual', 'astronomical'));
ALTER TABLE app_preferences ADD COLUMN light_brightness REAL NOT NULL DEFAULT 1.0
    CHECK (light_brightness BETWEEN 0.0 AND 2.0);
ALTER TABLE app_preferences ADD COLUMN location_name TEXT NOT NULL DEFAULT 'Amsterdam'
    CHECK (length(location_name) BETWEEN 1 AND 100);
ALTER TABLE app_preferences ADD COLUMN latitude REAL NOT NULL DEFAULT 52.3676
    CHECK (latitude BETWEEN -90.0 AND 90.0);
ALTER TABLE app_preferences ADD COLUMN longitude REAL NOT NULL DEFAULT 4.9041
    CHECK (longitude BETWEEN -180.0 AND 180.0);
