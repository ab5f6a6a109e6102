// The poster studio's sections about where the poster hangs and what it does: the wall face's colours,
// the poster's action (or the note on a source poster), a video screen's playback, and the size.

import { useState } from "react";

import { formatNumber } from "../client/localeFormat";
import { useTexts } from "../common/texts";
import type { PlanSegmentDto } from "../store/records";
import { PosterChoice } from "./PosterChoice";
import { ASPECT_KEYS, KIND_KEYS } from "./posterStudioTexts";
import { WallSideColors } from "./SurfaceDialogs";
import {
  applyPreset,
  centreRange,
  POSTER_KINDS,
  POSTER_PRESETS,
  presetAllowed,
  sideLabelKey,
  VIDEO_ASPECTS,
  type PosterValues,
  type StudioPoster,
  type WallSide,
} from "./roomDialogRules";

export interface PosterFieldProps {
  values: PosterValues;
  change(patch: Partial<PosterValues>): void;
}

/** The wall face's two colours, saved on their own. */
export function WallSurfaceSection({
  segment,
  side,
  freeFaces,
  busy,
  onSaveColors,
}: {
  segment: PlanSegmentDto;
  side: WallSide;
  freeFaces: number;
  busy: boolean;
  onSaveColors(negative: string, positive: string): void;
}) {
  const { t } = useTexts();
  const [colors, setColors] = useState({ negative: segment.negativeColor, positive: segment.positiveColor });
  const facesWord = (count: number) => t(count === 1 ? "roomDialogs.faceIs" : "roomDialogs.facesAre");
  return (
    <section
      className="vt-studio-section"
      aria-label={t("roomDialogs.wallSurface") + t(sideLabelKey(segment.orientation, side))}
    >
      <h3>
        {t("roomDialogs.wallSurface")}
        {t(sideLabelKey(segment.orientation, side))}
      </h3>
      <p>
        {t("roomDialogs.aPosterMayCoverUpToEightContiguous")}
        {freeFaces} {facesWord(freeFaces)} {t("roomDialogs.available")}.
      </p>
      <WallSideColors
        segment={segment}
        side={side}
        negative={colors.negative}
        positive={colors.positive}
        onChange={(negative, positive) => setColors({ negative, positive })}
        disabled={busy}
      />
      <button type="button" disabled={busy} onClick={() => onSaveColors(colors.negative, colors.positive)}>
        {t("roomDialogs.saveWallColors")}
      </button>
    </section>
  );
}

/** What a click on the poster does; a source poster instead says what it shows and how to take it down. */
export function PosterActionSection({
  values,
  change,
  sourcePoster,
  direct,
}: PosterFieldProps & { sourcePoster: StudioPoster | null; direct: boolean }) {
  const { t } = useTexts();
  if (sourcePoster)
    return (
      <p className="vt-studio-note">
        {t("roomDialogs.sourcePoster")}
        <strong>{sourcePoster.sourceBox?.name ?? sourcePoster.title}</strong>.{" "}
        {direct
          ? t("roomDialogs.theFileItselfIsRenderedDirectlyOnThe")
          : t("roomDialogs.itsAppearanceIsEditableWhileItsSourceStays")}
        {t("roomDialogs.dragItBackToAFreeFloorPosition")}{" "}
        {t(sourcePoster.sourceBox?.sourceKind === "file" ? "common.fileLower" : "common.boxLower")}.
      </p>
    );
  return (
    <fieldset className="vt-studio-section">
      <legend>{t("roomDialogs.posterAction")}</legend>
      <div className="vt-choice-row">
        {POSTER_KINDS.map((kind) => (
          <label key={kind} className="vt-inline">
            <input type="radio" name="kind" checked={values.kind === kind} onChange={() => change({ kind })} />
            {t(KIND_KEYS[kind]!)}
          </label>
        ))}
      </div>
      <p className="vt-hint">{t("roomDialogs.singleClickSelectsRightClickOpensThisStudio")}</p>
    </fieldset>
  );
}

/** A video source poster's playback: volume, aspect ratio, repeat, autoplay, and its default program. */
export function VideoScreenSection({ values, change, onLaunch }: PosterFieldProps & { onLaunch(): void }) {
  const { t } = useTexts();
  return (
    <section className="vt-studio-section">
      <h3>{t("roomDialogs.videoScreen")}</h3>
      <p className="vt-hint">{t("roomDialogs.doubleClickTogglesPlayAndPauseOnThe")}</p>
      <label>
        {t("roomDialogs.volumeAfterActivation")}
        {Math.round(values.videoVolume * 100)} %
        <input
          type="range"
          min={0}
          max={1}
          step={0.05}
          value={values.videoVolume}
          onChange={(event) => change({ videoVolume: event.target.valueAsNumber })}
        />
      </label>
      <PosterChoice
        name="aspectRatio"
        label={t("roomDialogs.aspectRatio")}
        value={values.videoAspectRatio}
        options={VIDEO_ASPECTS}
        keys={ASPECT_KEYS}
        onChange={(videoAspectRatio) => change({ videoAspectRatio })}
      />
      <label className="vt-inline">
        <input
          type="checkbox"
          checked={values.videoRepeat}
          onChange={(event) => change({ videoRepeat: event.target.checked })}
        />
        {t("roomDialogs.repeatContinuously")}
      </label>
      <label className="vt-inline">
        <input
          type="checkbox"
          checked={values.videoAutoplay}
          onChange={(event) => change({ videoAutoplay: event.target.checked })}
        />
        {t("roomDialogs.autoplayMuted")}
      </label>
      <button type="button" onClick={onLaunch}>
        {t("roomDialogs.openVideoWithDefaultProgram")}
      </button>
    </section>
  );
}

/** The size: a preset, or faces, height and vertical centre one by one. */
export function PosterSizeSection({
  values,
  change,
  limit,
  onHeight,
}: PosterFieldProps & { limit: number; onHeight(height: number): void }) {
  const { t } = useTexts();
  const range = centreRange(values.heightMeters);
  return (
    <section className="vt-studio-section">
      <h3>{t("roomDialogs.sizePresets")}</h3>
      <div className="vt-preset-row">
        {POSTER_PRESETS.map((preset) => (
          <button
            key={preset.id}
            type="button"
            data-preset={preset.id}
            disabled={!presetAllowed(preset, limit)}
            onClick={() => change(applyPreset(values, preset))}
          >
            <span>{t(`roomDialogs.preset.${preset.id}`)}</span>
            <small>
              {preset.faces} × {formatNumber(preset.heightMeters)} {t("roomDialogs.m")}
            </small>
          </button>
        ))}
      </div>
      <label>
        {t("roomDialogs.wallFaces")}
        <select name="faces" value={values.faces} onChange={(event) => change({ faces: Number(event.target.value) })}>
          {Array.from({ length: limit }, (_, i) => i + 1).map((count) => (
            <option key={count} value={count}>
              {count}
            </option>
          ))}
        </select>
      </label>
      <label>
        {t("roomDialogs.heightMetres")}
        <input
          name="heightMeters"
          type="number"
          min={0.8}
          max={5}
          step={0.1}
          value={values.heightMeters}
          onChange={(event) => {
            const height = event.target.valueAsNumber;
            if (Number.isFinite(height)) onHeight(height);
          }}
        />
      </label>
      <label>
        {t("roomDialogs.verticalCentre")}
        <input
          name="verticalCenterMeters"
          type="number"
          min={range.min}
          max={range.max}
          step={0.1}
          value={values.verticalCenterMeters}
          onChange={(event) => {
            const centre = event.target.valueAsNumber;
            if (Number.isFinite(centre)) change({ verticalCenterMeters: centre });
          }}
        />
      </label>
    </section>
  );
}
