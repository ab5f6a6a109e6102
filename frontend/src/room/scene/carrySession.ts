// What a carry keeps between frames and events without drawing again: the turn, the pointer, the
// previews last shown and what is dragged; and the setters that show a changed preview.

import type { ContainerPreview, EntryDrag } from "../carrying";
import type { BoxPreview, LightPreview, PosterMovePreview, WallMountPreview } from "../placement";

export interface CarrySession {
  turns: number;
  /** The pointer in normalised device coordinates, aimed at outside look mode. */
  pointer: { x: number; y: number };
  preview: { box: BoxPreview | null; container: ContainerPreview | null; light: LightPreview | null };
  mount: WallMountPreview | null;
  moveTargetId: string | null;
  dragLightId: string | null;
  dragPosterId: string | null;
  posterTarget: PosterMovePreview | null;
  entryDrag: EntryDrag | null;
}

export const newCarrySession = (): CarrySession => ({
  turns: 0,
  pointer: { x: 0, y: 0 },
  preview: { box: null, container: null, light: null },
  mount: null,
  moveTargetId: null,
  dragLightId: null,
  dragPosterId: null,
  posterTarget: null,
  entryDrag: null,
});

/** The room state a carry shows; each setter is called only with a preview that shows something new. */
export interface CarryShown {
  setBoxPreview: (preview: BoxPreview | null) => void;
  setContainerPreview: (preview: ContainerPreview | null) => void;
  setLightPreview: (preview: LightPreview | null) => void;
  setMoveTargetId: (id: string | null) => void;
  setMountPreview: (preview: WallMountPreview | null) => void;
  setPosterTarget: (preview: PosterMovePreview | null) => void;
  setDragLightId: (id: string | null) => void;
  setDragPosterId: (id: string | null) => void;
}
