// The prepared media of a drawn source poster: registered with the core while the poster is drawn, released
// when it is culled, unmounts or changes (also when the answer comes after that), so the core's bounded
// media registry only ever holds what the room shows.

import { useEffect, useState } from "react";

import { client } from "../../client";
import type { PosterMedia } from "../posterTexture";

export interface MediaPoster {
  id: string;
  kind: string;
  revision?: number;
  sourceMediaKind?: string | null;
  sourceBox?: { status?: string } | null;
}

export interface PosterMediaPort {
  prepare(posterId: string): Promise<PosterMedia>;
  release(mediaId: string): Promise<unknown>;
}

const corePort: PosterMediaPort = {
  prepare: (posterId) => client.prepareWallPosterMedia({ posterId }) as unknown as Promise<PosterMedia>,
  release: (mediaId) => client.releaseWallPosterMedia({ mediaId }),
};

/** Whether the room asks the core for this poster's media: a source poster with media whose box is there. */
export function wantsPosterMedia(poster: MediaPoster, localMediaEnabled: boolean): boolean {
  return (
    localMediaEnabled &&
    poster.kind === "source" &&
    (poster.sourceMediaKind ?? "none") !== "none" &&
    (poster.sourceBox?.status ?? "available") === "available"
  );
}

/** What makes a registration stale: a new revision, kind, source status or media kind. */
export function posterMediaKey(poster: MediaPoster): string {
  return [
    poster.id,
    poster.revision ?? 0,
    poster.kind,
    poster.sourceBox?.status ?? "",
    poster.sourceMediaKind ?? "",
  ].join("\u0000");
}

export function usePosterMedia(
  poster: MediaPoster,
  localMediaEnabled: boolean,
  port: PosterMediaPort = corePort,
): PosterMedia | null {
  const wanted = wantsPosterMedia(poster, localMediaEnabled);
  const key = posterMediaKey(poster);
  const [held, setHeld] = useState<{ key: string; media: PosterMedia } | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    let mediaId: string | null = null;
    const release = (id: string | null | undefined) => {
      if (id) void port.release(id).catch(() => undefined);
    };
    port.prepare(poster.id).then(
      (media) => {
        if (!live) return release(media?.mediaId);
        mediaId = media?.mediaId ?? null;
        setHeld({ key, media });
      },
      // A poster whose media cannot be prepared is painted without it.
      () => undefined,
    );
    return () => {
      live = false;
      release(mediaId);
    };
    // The key names everything the registration depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wanted, key, port]);
  return wanted && held && held.key === key ? held.media : null;
}
