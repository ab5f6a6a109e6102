-- Ceilings get a style; a change of it is published like the other room surfaces.
ALTER TABLE rooms ADD COLUMN ceiling_style TEXT NOT NULL DEFAULT 'smooth'
    CHECK (ceiling_style IN ('smooth', 'office_grid', 'industrial_concrete', 'wood_slats', 'technical_metal',
                             'acoustic_panels'));

DROP TRIGGER portable_rooms_update;

CREATE TRIGGER portable_rooms_update
AFTER UPDATE ON rooms
WHEN (SELECT suppress_outbox FROM portable_sync_runtime WHERE id = 1) = 0
    AND (NEW.name IS NOT OLD.name
        OR NEW.sort_order IS NOT OLD.sort_order
        OR NEW.grid_width IS NOT OLD.grid_width
        OR NEW.grid_depth IS NOT OLD.grid_depth
        OR NEW.ceiling_color IS NOT OLD.ceiling_color
        OR NEW.ceiling_style IS NOT OLD.ceiling_style
        OR NEW.floor_color IS NOT OLD.floor_color
        OR NEW.floor_material IS NOT OLD.floor_material
        OR NEW.boundary_north_color IS NOT OLD.boundary_north_color
        OR NEW.boundary_south_color IS NOT OLD.boundary_south_color
        OR NEW.boundary_west_color IS NOT OLD.boundary_west_color
        OR NEW.boundary_east_color IS NOT OLD.boundary_east_color
        OR NEW.entry_x IS NOT OLD.entry_x
        OR NEW.entry_z IS NOT OLD.entry_z
        OR NEW.entry_yaw IS NOT OLD.entry_yaw)
BEGIN
    INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)
    VALUES ('room', NEW.id, 0, 1,
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER),
            CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))
    ON CONFLICT (entity_kind, entity_id) DO UPDATE SET
        tombstone = excluded.tombstone,
        generation = generation + 1,
        updated_at = excluded.updated_at;
END;
