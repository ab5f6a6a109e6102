-- The four outer walls get colours of their own; a world may be protected by a password.
ALTER TABLE rooms ADD COLUMN boundary_north_color TEXT NOT NULL DEFAULT '#D8D4CC';
ALTER TABLE rooms ADD COLUMN boundary_south_color TEXT NOT NULL DEFAULT '#D8D4CC';
ALTER TABLE rooms ADD COLUMN boundary_west_color TEXT NOT NULL DEFAULT '#D8D4CC';
ALTER TABLE rooms ADD COLUMN boundary_east_color TEXT NOT NULL DEFAULT '#D8D4CC';
ALTER TABLE rooms ADD COLUMN password_salt BLOB;
ALTER TABLE rooms ADD COLUMN password_hash BLOB;
