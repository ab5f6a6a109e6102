// Pictures for painted posters: which addresses may be drawn, and loading one as the painter takes it.
// The two custom schemes are requested anonymously, so the picture stays usable in a WebGL texture;
// on the wall at most two pictures load at once, the others wait in order.

import { mediaAddress } from "../client";
import type { PosterImage } from "./posterPainter";

const DATA_URL = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
const SCHEMES = new Set(["vantarel-media", "vantarel-source"]);

/** Whether a poster may draw a picture from this address: a base64 PNG, JPEG or WebP data URL, or an
 *  address of the media or source scheme in either form (`vantarel-media://…`, `http://vantarel-media.localhost/…`). */
export function posterImageAddressAllowed(address: string | null | undefined): boolean {
  if (!address) return false;
  if (address.startsWith("data:")) return DATA_URL.test(address);
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.username || url.password) return false;
  if (SCHEMES.has(url.protocol.slice(0, -1))) return true;
  return (
    url.protocol === "http:" &&
    SCHEMES.has(url.hostname.replace(/\.localhost$/, "")) &&
    url.hostname.endsWith(".localhost")
  );
}

/** The decoded picture at an allowed address; null when the address is refused or the picture fails. */
export function loadPosterImage(address: string): Promise<PosterImage | null> {
  if (!posterImageAddressAllowed(address)) return Promise.resolve(null);
  return new Promise((resolve) => {
    const element = new Image();
    if (!address.startsWith("data:")) element.crossOrigin = "anonymous";
    element.onload = () =>
      element.naturalWidth > 0 && element.naturalHeight > 0
        ? resolve({ source: element, width: element.naturalWidth, height: element.naturalHeight })
        : resolve(null);
    element.onerror = () => resolve(null);
    element.src = address.startsWith("data:") ? address : mediaAddress(address);
  });
}

/** Runs at most `limit` loads at once, in the order asked; a load whose asker gave up (`wanted` false by
 *  its turn) is skipped. */
export function loadQueue(limit: number) {
  let running = 0;
  const waiting: Array<() => void> = [];
  const next = () => {
    while (running < limit && waiting.length > 0) waiting.shift()!();
  };
  return function load<T>(job: () => Promise<T>, wanted: () => boolean): Promise<T | null> {
    return new Promise((resolve) => {
      waiting.push(() => {
        if (!wanted()) return resolve(null);
        running += 1;
        job()
          .then(resolve, () => resolve(null))
          .finally(() => {
            running -= 1;
            next();
          });
      });
      next();
    });
  };
}
