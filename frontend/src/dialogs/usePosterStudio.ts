// The poster studio's editing and submit flow: the values being edited, the poster as last stored, the
// refusal shown, and the actions that save, remove or change artwork (Enter in the form saves).

import { useEffect, useRef, useState, type FormEvent } from "react";

import { useTexts } from "../common/texts";
import type { PlanSegmentDto, WallPosterDto } from "../store/records";
import {
  faceLimit,
  initialPosterValues,
  isDirectSurface,
  posterProblem,
  posterSaveInput,
  sourceAppearanceInput,
  withHeight,
  type PosterValues,
  type StudioPoster,
  type WallSide,
} from "./roomDialogRules";

export interface PosterStudioActions {
  saveWallPoster(input: Record<string, unknown>): Promise<WallPosterDto | null>;
  updateSourceWallPosterAppearance(
    input: Record<string, unknown> & { posterId: string },
  ): Promise<WallPosterDto | null>;
  choosePosterArtwork(posterId: string, expectedRevision: number): Promise<WallPosterDto | null>;
  /** Resolves with the poster as it is stored afterwards, or null on a failure. */
  removePosterArtwork(posterId: string, expectedRevision: number): Promise<WallPosterDto | null>;
  removeWallPoster(poster: { id: string; revision: number }): Promise<boolean>;
  updateWallColors(id: string, negativeColor: string, positiveColor: string): Promise<boolean>;
  /** The stored artwork of a poster as a data URL, or null. */
  loadArtwork(posterId: string): Promise<string | null>;
  /** Opens a video poster's file with its default program (failures are only logged). */
  launchWallPoster(id: string): void;
}

export interface PosterStudioFlowInput {
  segment: PlanSegmentDto;
  side: WallSide;
  initial: StudioPoster | null;
  freeFaces: number;
  busy: boolean;
  actions: PosterStudioActions;
  onClose(): void;
}

export function usePosterStudio({ segment, side, initial, freeFaces, busy, actions, onClose }: PosterStudioFlowInput) {
  const { t } = useTexts();
  const [poster, setPoster] = useState<StudioPoster | null>(initial);
  const [values, setValues] = useState<PosterValues>(() =>
    initialPosterValues(initial, t("roomDialogs.aNewCornerOfTheInternet")),
  );
  const [problem, setProblem] = useState<string | null>(null);
  const saving = useRef(false);
  const place = { anchorSegmentId: poster?.segmentId ?? segment.id, side: (poster?.side as WallSide) ?? side };
  const limit = faceLimit(freeFaces, values.faces);
  const source = poster?.kind === "source";
  const direct = isDirectSurface(poster);

  // A shrinking limit lowers the chosen faces with it.
  useEffect(() => {
    if (values.faces > limit) setValues((current) => ({ ...current, faces: limit }));
  }, [limit, values.faces]);

  const change = (patch: Partial<PosterValues>) => {
    setValues((current) => ({ ...current, ...patch }));
    setProblem(null);
  };
  /** A new height keeps the centre inside the range the height allows. */
  const changeHeight = (height: number) => {
    setValues((current) => withHeight(current, Math.min(5, Math.max(0.8, height))));
    setProblem(null);
  };

  const save = async () => {
    if (busy || saving.current) return;
    const refused = posterProblem(values, poster);
    if (refused) return setProblem(refused);
    saving.current = true;
    try {
      const saved =
        source && poster
          ? await actions.updateSourceWallPosterAppearance(sourceAppearanceInput(values, poster, place))
          : await actions.saveWallPoster(posterSaveInput(values, poster, place));
      if (saved) onClose();
    } finally {
      saving.current = false;
    }
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void save();
  };
  // Enter saves unless a button has the focus; Shift+Enter is a new line in the body.
  // Answers whether it saved.
  const enterSaves = (event: { shiftKey: boolean; target: EventTarget | null }) => {
    if (event.shiftKey || (event.target as HTMLElement).tagName === "BUTTON") return false;
    void save();
    return true;
  };

  const chooseArtwork = async () => {
    if (!poster || busy) return;
    const next = await actions.choosePosterArtwork(poster.id, poster.revision);
    if (next) setPoster(next as StudioPoster);
  };
  const removeArtwork = async () => {
    if (!poster || busy) return;
    const next = await actions.removePosterArtwork(poster.id, poster.revision);
    if (next) setPoster(next as StudioPoster);
  };
  const remove = async () => {
    if (!poster || busy) return;
    if (await actions.removeWallPoster({ id: poster.id, revision: poster.revision })) onClose();
  };

  return {
    poster,
    values,
    problem,
    limit,
    source,
    direct,
    change,
    changeHeight,
    submit,
    enterSaves,
    chooseArtwork,
    removeArtwork,
    remove,
  };
}
