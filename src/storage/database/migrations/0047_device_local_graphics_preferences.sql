-- Graphics settings belong to this device and are never published.
ALTER TABLE app_preferences ADD COLUMN render_distance_chunks INTEGER NOT NULL DEFAULT 3
    CHECK (render_distance_chunks IN (1, 3, 5, 7));
ALTER TABLE app_preferences ADD COLUMN max_rendered_objects INTEGER
    CHECK (max_rendered_objects IS NULL OR max_rendered_objects IN (500, 1000, 2000, 5000, 10000, 20000));
ALTER TABLE app_preferences ADD COLUMN frame_rate_limit INTEGER DEFAULT 60
    CHECK (frame_rate_limit IS NULL OR frame_rate_limit IN (30, 60, 90, 120));
ALTER TABLE app_preferences ADD COLUMN resolution_scale_percent INTEGER NOT NULL DEFAULT 100
    CHECK (resolution_scale_percent IN (50, 75, 100, 125, 150));
ALTER TABLE app_preferences ADD COLUMN anti_aliasing INTEGER NOT NULL DEFAULT 1 CHECK (anti_aliasing IN (0, 1));
ALTER TABLE app_preferences ADD COLUMN max_shadow_lights INTEGER NOT NULL DEFAULT 4
    CHECK (max_shadow_lights IN (0, 1, 2, 4, 8));
ALTER TABLE app_preferences ADD COLUMN shadow_resolution INTEGER NOT NULL DEFAULT 512
    CHECK (shadow_resolution IN (256, 512, 1024));
ALTER TABLE app_preferences ADD COLUMN labels_enabled INTEGER NOT NULL DEFAULT 1 CHECK (labels_enabled IN (0, 1));
ALTER TABLE app_preferences ADD COLUMN posters_enabled INTEGER NOT NULL DEFAULT 1 CHECK (posters_enabled IN (0, 1));
ALTER TABLE app_preferences ADD COLUMN transparency_enabled INTEGER NOT NULL DEFAULT 1
    CHECK (transparency_enabled IN (0, 1));
ALTER TABLE app_preferences ADD COLUMN decorations_enabled INTEGER NOT NULL DEFAULT 1
    CHECK (decorations_enabled IN (0, 1));
ALTER TABLE app_preferences ADD COLUMN floor_lines_enabled INTEGER NOT NULL DEFAULT 1
    CHECK (floor_lines_enabled IN (0, 1));
