-- Each face of a segment gets a colour of its own, starting from the segment's colour.
ALTER TABLE plan_segments ADD COLUMN negative_color TEXT NOT NULL DEFAULT '#98A497';
ALTER TABLE plan_segments ADD COLUMN positive_color TEXT NOT NULL DEFAULT '#98A497';

UPDATE plan_segments SET negative_color = color, positive_color = color;
