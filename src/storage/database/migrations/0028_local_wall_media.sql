-- Video playback preferences, and mounted videos with their volume, looping, autoplay and aspect.
ALTER TABLE app_preferences ADD COLUMN pause_videos_out_of_view INTEGER NOT NULL DEFAULT 1
    CHECK (pause_videos_out_of_view IN (0, 1));
ALTER TABLE app_preferences ADD COLUMN pause_videos_outside_active_room INTEGER NOT NULL DEFAULT 1
    CHECK (pause_videos_outside_active_room IN (0, 1));
ALTER TABLE app_preferences ADD COLUMN max_active_videos INTEGER NOT NULL DEFAULT 3
    CHECK (max_active_videos BETWEEN 1 AND 8);

ALTER TABLE source_wall_posters ADD COLUMN video_volume REAL NOT NULL DEFAULT 0.0
    CHECK (video_volume BETWEEN 0.0 AND 1.0);
ALTER TABLE source_wall_posters ADD COLUMN video_loop INTEGER NOT NULL DEFAULT 0 CHECK (video_loop IN (0, 1));
ALTER TABLE source_wall_posters ADD COLUMN video_autoplay INTEGER NOT NULL DEFAULT 0
    CHECK (video_autoplay IN (0, 1));
ALTER TABLE source_wall_posters ADD COLUMN video_aspect_ratio TEXT NOT NULL DEFAULT 'source'
    CHECK (video_aspect_ratio IN ('source', '16_9', '4_3', '21_9'));
