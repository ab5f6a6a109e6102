// The page layer that lays readers and players into the planes of their screens in the room: the view
// renders each screen's page into this layer, and the room writes the 3D transforms that put it there
// on every drawn frame (a perspective on the layer, the camera's inverse on one inner element, each
// screen's world matrix on its page).
//
// The camera element and the pages transform about their top left corner (transform-origin 0 0), every
// offset written into the transform itself: between the camera and the pages a CSS pixel is a metre, so
// a compositor that rounds a half-pixel origin (WebKit does, for a page of odd height) would move a
// screen's page half a metre off its screen.

type Matrix = ArrayLike<number>;

const at = (m: Matrix, i: number) => m[i] ?? 0;

const number = (value: number) => (Math.abs(value) < 1e-10 ? 0 : value);

/** The CSS matrix of a camera's inverse world matrix: y flipped, since CSS points y down. */
export function cameraCssMatrix(inverse: Matrix): string {
  // Column-major, as three.js keeps it; the second row flips.
  const m = Array.from({ length: 16 }, (_, i) => number(i % 4 === 1 ? -at(inverse, i) : at(inverse, i)));
  return `matrix3d(${m.join(",")})`;
}

/** The CSS transform of the camera element in a view of `width` × `height` pixels whose perspective is
 *  `focal` pixels: the room's origin seen from the camera, centred in the view. */
export function cameraCssTransform(inverse: Matrix, focal: number, width: number, height: number): string {
  return `translate(${number(width / 2)}px,${number(height / 2)}px) translateZ(${number(focal)}px) ${cameraCssMatrix(inverse)}`;
}

/** The CSS transform of a page of `width` × `height` pixels centred on an object whose world matrix
 *  (scale included) is given. */
export function objectCssMatrix(world: Matrix, width: number, height: number): string {
  // The second column (the page's y axis) flips.
  const m = Array.from({ length: 16 }, (_, i) => number(i >= 4 && i < 8 ? -at(world, i) : at(world, i)));
  return `matrix3d(${m.join(",")}) translate(${number(-width / 2)}px,${number(-height / 2)}px)`;
}

/** The focal length in pixels of a projection for a view of the given pixel height. */
export const focalPixels = (projection: Matrix, height: number) => at(projection, 5) * (height / 2);

export class SurfaceOverlayLayer {
  root: HTMLElement | null = null;
  camera: HTMLElement | null = null;
  readonly pages = new Map<string, HTMLElement>();
  private readonly listeners = new Set<() => void>();

  setElements(root: HTMLElement | null, camera: HTMLElement | null): void {
    this.root = root;
    this.camera = camera;
    this.changed();
  }

  register(itemId: string, page: HTMLElement | null): void {
    if (page) this.pages.set(itemId, page);
    else this.pages.delete(itemId);
    this.changed();
  }

  /** Called whenever a page comes or goes, so that the room draws a frame that places it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed() {
    for (const listener of [...this.listeners]) listener();
  }
}

/** The one layer of the interface. */
export const surfaceOverlayLayer = new SurfaceOverlayLayer();
