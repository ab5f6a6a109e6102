// The poster studio: a full page in place of the room that edits one poster (or a new one) on a wall
// face, with the wall's two colours and a live preview painted by the wall's own poster painter.

import { useRef } from "react";

import { useTexts } from "../common/texts";
import { useDialogFocus } from "./useDialogFocus";
import type { PlanSegmentDto } from "../store/records";
import { DirectContentSection, PosterAppearanceSection, PosterTextSection } from "./PosterContentFields";
import {
  PosterActionSection,
  PosterSizeSection,
  VideoScreenSection,
  WallSurfaceSection,
} from "./PosterPlacementFields";
import { PosterPreview, usePosterArtwork } from "./PosterPreview";
import { posterSubmitKey } from "./posterStudioTexts";
import type { StudioPoster, WallSide } from "./roomDialogRules";
import { usePosterStudio, type PosterStudioActions } from "./usePosterStudio";

export type { PosterStudioActions } from "./usePosterStudio";

export interface PosterStudioProps {
  segment: PlanSegmentDto;
  side: WallSide;
  poster: StudioPoster | null;
  /** The free faces from the poster's anchor (or the clicked segment), the poster itself not counted. */
  freeFaces: number;
  busy: boolean;
  actions: PosterStudioActions;
  onClose(): void;
}

export default function PosterStudio({
  segment,
  side,
  poster: initial,
  freeFaces,
  busy,
  actions,
  onClose,
}: PosterStudioProps) {
  const { t, message } = useTexts();
  const flow = usePosterStudio({ segment, side, initial, freeFaces, busy, actions, onClose });
  const { poster, values, problem, source, direct, change } = flow;
  const artwork = usePosterArtwork(poster, actions.loadArtwork);
  const boundary = Boolean(segment.boundarySide);
  // The studio's keys: Escape closes it, Enter in the form saves.
  const form = useRef<HTMLFormElement>(null);
  const studio = useDialogFocus<HTMLDivElement>({
    keys: {
      cancel: onClose,
      submit: (event) =>
        event.target instanceof Node && form.current?.contains(event.target) === true && flow.enterSaves(event),
    },
  });

  return (
    <div
      ref={studio}
      className="vt-panel-slot vt-poster-studio"
      role="dialog"
      aria-modal="true"
      aria-label={t("roomDialogs.posterStudio")}
    >
      <header className="vt-help-head">
        <h1>{t("roomDialogs.posterStudio")}</h1>
        <button type="button" className="vt-primary" onClick={onClose}>
          ← {message("Back to the world")}
        </button>
      </header>
      <div className="vt-studio-intro">
        <h2>{t("roomDialogs.buildAnInvitationIntoYourNumberDInternet")}</h2>
        <p>
          {t("roomDialogs.editTheCompletePosterPresentationHereSaveAnd")} <kbd>{t("roomDialogs.enter")}</kbd>
        </p>
      </div>
      <div className="vt-studio-layout">
        <form ref={form} className="vt-studio-form" onSubmit={flow.submit} noValidate>
          {!boundary && (
            <WallSurfaceSection
              segment={segment}
              side={side}
              freeFaces={freeFaces}
              busy={busy}
              onSaveColors={(negative, positive) => void actions.updateWallColors(segment.id, negative, positive)}
            />
          )}
          <PosterActionSection
            values={values}
            change={change}
            sourcePoster={source && poster ? poster : null}
            direct={direct}
          />
          {source && poster?.sourceMediaKind === "video" && (
            <VideoScreenSection values={values} change={change} onLaunch={() => actions.launchWallPoster(poster.id)} />
          )}
          <PosterSizeSection values={values} change={change} limit={flow.limit} onHeight={flow.changeHeight} />
          <PosterTextSection values={values} change={change} source={source} direct={direct} />
          {direct ? (
            <DirectContentSection
              values={values}
              change={change}
              poster={poster}
              busy={busy}
              onRemoveArtwork={() => void flow.removeArtwork()}
            />
          ) : (
            <PosterAppearanceSection
              values={values}
              change={change}
              poster={poster}
              busy={busy}
              onChooseArtwork={() => void flow.chooseArtwork()}
              onRemoveArtwork={() => void flow.removeArtwork()}
            />
          )}
          {problem && (
            <p role="alert" className="vt-error-text">
              {t("roomDialogs.checkTheFieldValue", { value0: t(problem) })}
            </p>
          )}
          <div className="vt-actions">
            {poster && !source && (
              <button type="button" disabled={busy} onClick={() => void flow.remove()}>
                {t("roomDialogs.removePoster")}
              </button>
            )}
            <button type="submit" className="vt-primary" disabled={busy}>
              {t(posterSubmitKey(values.kind, poster))}
            </button>
          </div>
        </form>
        <PosterPreview values={values} direct={direct} image={artwork} />
      </div>
    </div>
  );
}
