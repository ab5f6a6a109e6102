-- The identifiers a world package gives to a world's entities, and the world links of portals and
-- internet-world posters.
CREATE TABLE world_standard_identities (
    world_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    entity_kind TEXT NOT NULL CHECK (entity_kind IN ('world', 'source', 'source_object', 'segment', 'floor_line',
                                                      'light', 'storage_container', 'wall_poster', 'poster_asset')),
    entity_id TEXT NOT NULL,
    standard_id TEXT NOT NULL,
    PRIMARY KEY (entity_kind, entity_id),
    UNIQUE (world_id, entity_kind, standard_id)
);

CREATE INDEX world_standard_identities_world_idx ON world_standard_identities (world_id);

CREATE TABLE world_standard_links (
    world_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
    entity_kind TEXT NOT NULL CHECK (entity_kind IN ('segment', 'wall_poster')),
    entity_id TEXT NOT NULL,
    link_kind TEXT NOT NULL CHECK (link_kind = 'world_uri'),
    target_uri TEXT NOT NULL,
    PRIMARY KEY (entity_kind, entity_id, link_kind)
);

CREATE INDEX world_standard_links_world_idx ON world_standard_links (world_id);
