-- Floors get a colour.
ALTER TABLE rooms ADD COLUMN floor_color TEXT NOT NULL DEFAULT '#B8B4AB'
    CHECK (length(floor_color) = 7 AND substr(floor_color, 1, 1) = '#');
