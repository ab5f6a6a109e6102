// The poster studio: a full page in place of the room that edits one poster (or a new one) on a wall
// face, with the wall's two colours and a live preview painted by the wall's own poster painter.

import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";

import { HexColorInput } from "../client/HexColorInput";
import { useTexts } from "../common/texts";
import { useDialogFocus } from "./useDialogFocus";
import { loadPosterImage } from "../room/posterImages";
import { paintPosterCanvas, posterCanvasSize, youtubeVideoId, type PosterImage } from "../room/posterPainter";
import type { PlanSegmentDto, WallPosterDto } from "../store/records";
import { WallSideColors } from "./SurfaceDialogs";
import {
  POSTER_ALIGNMENTS,
  POSTER_FITS,
  POSTER_FRAMES,
  POSTER_KINDS,
  POSTER_LIMITS,
  POSTER_PRESETS,
  POSTER_STYLES,
  VIDEO_ASPECTS,
  applyPreset,
  centreRange,
  faceLimit,
  initialPosterValues,
  isDirectSurface,
  posterProblem,
  posterSaveInput,
  presetAllowed,
  sideLabelKey,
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

const KIND_KEYS: Record<string, string> = {
  display: "roomDialogs.displayOnly",
  website: "roomDialogs.website",
  internet_world: "roomDialogs.publicVantarelWorld",
  terminal: "roomDialogs.terminal",
  program: "roomDialogs.programSelectedOnThisComputer",
};
const STYLE_KEYS: Record<string, string> = {
  classic: "roomDialogs.classic",
  cinematic: "roomDialogs.cinematic",
  editorial: "roomDialogs.editorial",
  neon: "roomDialogs.neon",
  graffiti: "roomDialogs.graffiti",
};
const FRAME_KEYS: Record<string, string> = {
  none: "common.none",
  slim: "roomDialogs.slim",
  gallery: "roomDialogs.gallery",
  lightbox: "roomDialogs.lightbox",
};
const FIT_KEYS: Record<string, string> = { cover: "roomDialogs.cover", contain: "roomDialogs.contain" };
const ALIGN_KEYS: Record<string, string> = {
  left: "roomDialogs.left",
  center: "roomDialogs.centre",
  right: "roomDialogs.right",
};
const ASPECT_LABELS: Record<string, string> = { "16_9": "16:9", "4_3": "4:3", "21_9": "21:9" };

/** The poster's artwork for the preview: its stored asset, else its media address; only safe addresses are
 *  loaded, a failed load shows none, and a newer poster record cancels an older load. */
function useArtwork(poster: StudioPoster | null, load: (posterId: string) => Promise<string | null>) {
  const [image, setImage] = useState<PosterImage | null>(null);
  const id = poster?.id ?? null;
  const assetId = poster?.assetId ?? null;
  const mediaUrl = poster?.mediaUrl ?? null;
  useEffect(() => {
    let live = true;
    setImage(null);
    if (!id || (!assetId && !mediaUrl)) return;
    void (async () => {
      const address = assetId ? await load(id).catch(() => null) : mediaUrl;
      const picture = address ? await loadPosterImage(address) : null;
      if (live && picture) setImage(picture);
    })();
    return () => {
      live = false;
    };
  }, [id, assetId, mediaUrl, load]);
  return image;
}

/** The live preview: the wall's painter on a canvas of the poster's painted size. */
function PosterPreview({ values, label, image }: { values: PosterValues; label: string; image: PosterImage | null }) {
  const { t } = useTexts();
  const canvas = useRef<HTMLCanvasElement>(null);
  const width = Math.max(0.82, values.faces - 0.18);
  const size = posterCanvasSize(width, values.heightMeters);
  useEffect(() => {
    const element = canvas.current;
    const context = element?.getContext("2d");
    if (!element || !context) return;
    context.clearRect(0, 0, element.width, element.height);
    paintPosterCanvas(context, element.width, element.height, {
      kind: values.kind,
      title: values.title.trim() === "" ? t("app.untitledPoster") : values.title,
      body: values.body.trim() === "" ? null : values.body,
      badge: values.badge.trim() === "" ? null : values.badge,
      style: values.style,
      frame: values.frame,
      textAlign: values.textAlign,
      websiteUrl: values.kind === "website" ? values.websiteUrl : null,
      internetTargetUrl: values.kind === "internet_world" ? values.internetTargetUrl : null,
      backgroundColor: values.backgroundColor,
      textColor: values.textColor,
      accentColor: values.accentColor,
      image,
      imageFit: values.imageFit,
    });
  }, [values, size.width, size.height, t, image]);
  return (
    <canvas ref={canvas} width={size.width} height={size.height} aria-label={label} className="vt-poster-canvas" />
  );
}

function Choice({
  label,
  value,
  options,
  keys,
  onChange,
  name,
}: {
  label: string;
  value: string;
  options: readonly string[];
  keys: Record<string, string>;
  onChange(value: string): void;
  name: string;
}) {
  const { t } = useTexts();
  return (
    <label>
      {label}
      <select name={name} value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {keys[option] ? t(keys[option]) : (ASPECT_LABELS[option] ?? option)}
          </option>
        ))}
      </select>
    </label>
  );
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
  const [poster, setPoster] = useState<StudioPoster | null>(initial);
  const [values, setValues] = useState<PosterValues>(() =>
    initialPosterValues(initial, t("roomDialogs.aNewCornerOfTheInternet")),
  );
  const [colors, setColors] = useState({ negative: segment.negativeColor, positive: segment.positiveColor });
  const [problem, setProblem] = useState<string | null>(null);
  const saving = useRef(false);
  const artwork = useArtwork(poster, actions.loadArtwork);
  const place = { anchorSegmentId: poster?.segmentId ?? segment.id, side: (poster?.side as WallSide) ?? side };
  const limit = faceLimit(freeFaces, values.faces);
  const source = poster?.kind === "source";
  const direct = isDirectSurface(poster);
  const boundary = Boolean(segment.boundarySide);

  // A shrinking limit lowers the chosen faces with it.
  useEffect(() => {
    if (values.faces > limit) setValues((current) => ({ ...current, faces: limit }));
  }, [limit, values.faces]);

  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  const change = (patch: Partial<PosterValues>) => {
    setValues((current) => ({ ...current, ...patch }));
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
  const onFormKey = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    const target = event.target as HTMLElement;
    if (target.tagName === "BUTTON") return;
    event.preventDefault();
    void save();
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

  const facesWord = (count: number) => t(count === 1 ? "roomDialogs.faceIs" : "roomDialogs.facesAre");
  const videoHint =
    youtubeVideoId(values.websiteUrl) !== null
      ? "roomDialogs.youtubeVideoRecognizedSavingDownloadsAndStoresIts"
      : "roomDialogs.normalWebsitesOpenInTheDefaultBrowserSupported";
  const submitLabel =
    values.kind === "program"
      ? poster?.kind === "program" && poster.programLinked === false
        ? t("roomDialogs.locateProgramOnThisDevice")
        : t("roomDialogs.chooseProgramSaveAndClose")
      : t("roomDialogs.saveAndClose");
  const storedAlt = (poster?.altText ?? "").trim() !== "";
  const hasArtwork = Boolean(poster?.assetId || poster?.mediaUrl);
  const range = centreRange(values.heightMeters);

  const studio = useDialogFocus<HTMLDivElement>();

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
        <form className="vt-studio-form" onSubmit={submit} onKeyDown={onFormKey} noValidate>
          {!boundary && (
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
              <button
                type="button"
                disabled={busy}
                onClick={() => void actions.updateWallColors(segment.id, colors.negative, colors.positive)}
              >
                {t("roomDialogs.saveWallColors")}
              </button>
            </section>
          )}

          {source && poster ? (
            <p className="vt-studio-note">
              {t("roomDialogs.sourcePoster")}
              <strong>{poster.sourceBox?.name ?? poster.title}</strong>.{" "}
              {direct
                ? t("roomDialogs.theFileItselfIsRenderedDirectlyOnThe")
                : t("roomDialogs.itsAppearanceIsEditableWhileItsSourceStays")}
              {t("roomDialogs.dragItBackToAFreeFloorPosition")}{" "}
              {t(poster.sourceBox?.sourceKind === "file" ? "common.fileLower" : "common.boxLower")}.
            </p>
          ) : (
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
          )}

          {source && poster?.sourceMediaKind === "video" && (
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
              <Choice
                name="aspectRatio"
                label={t("roomDialogs.aspectRatio")}
                value={values.videoAspectRatio}
                options={VIDEO_ASPECTS}
                keys={{ source: "roomDialogs.sourceFile" }}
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
              <button type="button" onClick={() => actions.launchWallPoster(poster.id)}>
                {t("roomDialogs.openVideoWithDefaultProgram")}
              </button>
            </section>
          )}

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
                    {preset.faces} × {preset.heightMeters} {t("roomDialogs.m")}
                  </small>
                </button>
              ))}
            </div>
            <label>
              {t("roomDialogs.wallFaces")}
              <select
                name="faces"
                value={values.faces}
                onChange={(event) => change({ faces: Number(event.target.value) })}
              >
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
                  if (Number.isFinite(height)) {
                    setValues((current) => withHeight(current, Math.min(5, Math.max(0.8, height))));
                    setProblem(null);
                  }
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

          <section className="vt-studio-section">
            <label>
              {t("roomDialogs.posterTitle")}
              <input
                name="title"
                required
                maxLength={POSTER_LIMITS.title}
                placeholder={t("roomDialogs.openProject")}
                value={values.title}
                onChange={(event) => change({ title: event.target.value })}
              />
            </label>
            {!direct && (
              <>
                <label>
                  {t("roomDialogs.bodyText")}
                  <textarea
                    name="body"
                    maxLength={POSTER_LIMITS.body}
                    rows={3}
                    placeholder={t("roomDialogs.explainWhyThisPlaceProjectOrIdeaIs")}
                    value={values.body}
                    onChange={(event) => change({ body: event.target.value })}
                  />
                </label>
                <label>
                  {t("roomDialogs.badge")}
                  <input
                    name="badge"
                    maxLength={POSTER_LIMITS.badge}
                    placeholder={t("roomDialogs.newWORLD")}
                    value={values.badge}
                    onChange={(event) => change({ badge: event.target.value })}
                  />
                </label>
                <Choice
                  name="textAlign"
                  label={t("roomDialogs.textAlignment")}
                  value={values.textAlign}
                  options={POSTER_ALIGNMENTS}
                  keys={ALIGN_KEYS}
                  onChange={(textAlign) => change({ textAlign })}
                />
              </>
            )}
            {!source && values.kind === "website" && (
              <label>
                {t("roomDialogs.websiteOrYouTubeURL")}
                <input
                  name="websiteUrl"
                  type="url"
                  required
                  placeholder={t("roomDialogs.webOrVideoAddressPlaceholder")}
                  value={values.websiteUrl}
                  onChange={(event) => change({ websiteUrl: event.target.value })}
                />
                <span className="vt-hint">{t(videoHint)}</span>
              </label>
            )}
            {!source && values.kind === "internet_world" && (
              <label>
                {t("roomDialogs.publicWorldAddress")}
                <input
                  name="internetTargetUrl"
                  required
                  autoCapitalize="off"
                  autoCorrect="off"
                  spellCheck={false}
                  placeholder={t("roomDialogs.internetWorldAddressPlaceholder")}
                  value={values.internetTargetUrl}
                  onChange={(event) => change({ internetTargetUrl: event.target.value })}
                />
                <span className="vt-hint">{t("roomDialogs.aWebsiteOrDirectoryOpensItsIndexVantarel")}</span>
              </label>
            )}
          </section>

          {direct ? (
            <section className="vt-studio-section">
              <h3>{t("roomDialogs.directWallContent")}</h3>
              <p>{t("roomDialogs.vantarelDisplaysTheOriginalFileContentFramelessAnd")}</p>
              {poster?.assetId && (
                <button type="button" disabled={busy} onClick={() => void removeArtwork()}>
                  {t("roomDialogs.removeUnusedPosterArtwork")}
                </button>
              )}
              {poster?.sourceMediaKind === "markdown" && (
                <div className="vt-color-row">
                  <HexColorInput
                    label={t("roomDialogs.valueColor", { value0: t("roomDialogs.background") })}
                    value={values.backgroundColor}
                    onChange={(backgroundColor) => change({ backgroundColor })}
                  />
                  <HexColorInput
                    label={t("roomDialogs.valueColor", { value0: t("roomDialogs.text") })}
                    value={values.textColor}
                    onChange={(textColor) => change({ textColor })}
                  />
                </div>
              )}
            </section>
          ) : (
            <section className="vt-studio-section">
              <Choice
                name="style"
                label={t("roomDialogs.visualStyle")}
                value={values.style}
                options={POSTER_STYLES}
                keys={STYLE_KEYS}
                onChange={(style) => change({ style })}
              />
              <Choice
                name="frame"
                label={t("roomDialogs.frame")}
                value={values.frame}
                options={POSTER_FRAMES}
                keys={FRAME_KEYS}
                onChange={(frame) => change({ frame })}
              />
              <Choice
                name="imageFit"
                label={t("roomDialogs.artworkFit")}
                value={values.imageFit}
                options={POSTER_FITS}
                keys={FIT_KEYS}
                onChange={(imageFit) => change({ imageFit })}
              />
              <div className="vt-color-row">
                {(
                  [
                    ["backgroundColor", "roomDialogs.background"],
                    ["textColor", "roomDialogs.text"],
                    ["accentColor", "roomDialogs.accent"],
                  ] as const
                ).map(([field, key]) => (
                  <div className="vt-field" key={field}>
                    <span>{t("roomDialogs.valueColor", { value0: t(key) })}</span>
                    <HexColorInput
                      label={t("roomDialogs.valueColor", { value0: t(key) })}
                      value={values[field]}
                      onChange={(color) => change({ [field]: color })}
                    />
                  </div>
                ))}
              </div>
              <label>
                {t("roomDialogs.artworkDescription")}
                <input
                  name="altText"
                  maxLength={POSTER_LIMITS.altText}
                  required={hasArtwork}
                  placeholder={t("roomDialogs.describeTheImageForPeopleWhoCannotSee")}
                  value={values.altText}
                  onChange={(event) => change({ altText: event.target.value })}
                />
                <span className="vt-hint">{t("roomDialogs.attachedArtworkAlwaysNeedsAMeaningfulDescription")}</span>
              </label>
              <h3>{t("roomDialogs.posterArtwork")}</h3>
              <p className="vt-hint">{t("roomDialogs.pngJPEGAndWebPArtworkIsCopiedInto")}</p>
              <div className="vt-choice-row">
                <button type="button" disabled={busy || !poster || !storedAlt} onClick={() => void chooseArtwork()}>
                  {t(hasArtwork ? "roomDialogs.replaceArtwork" : "roomDialogs.chooseArtwork")}
                </button>
                <button type="button" disabled={busy || !poster || !hasArtwork} onClick={() => void removeArtwork()}>
                  {t("roomDialogs.removeArtwork")}
                </button>
              </div>
              {!poster && <p className="vt-hint">{t("roomDialogs.saveThePosterOnceBeforeChoosingArtwork")}</p>}
              {poster && !storedAlt && (
                <p className="vt-hint">{t("roomDialogs.enterAnArtworkDescriptionAndSaveThePoster")}</p>
              )}
            </section>
          )}

          {problem && (
            <p role="alert" className="vt-error-text">
              {t("roomDialogs.checkTheFieldValue", { value0: t(problem) })}
            </p>
          )}
          <div className="vt-actions">
            {poster && !source && (
              <button type="button" disabled={busy} onClick={() => void remove()}>
                {t("roomDialogs.removePoster")}
              </button>
            )}
            <button type="submit" className="vt-primary" disabled={busy}>
              {submitLabel}
            </button>
          </div>
        </form>

        <aside className="vt-studio-preview">
          {direct ? (
            <>
              <h3>{t("roomDialogs.framelessSourceSurface")}</h3>
              <p>{t("roomDialogs.closePosterStudioToSeeTheSafelyPrepared")}</p>
            </>
          ) : (
            <>
              <h3>{t("roomDialogs.liveWallPreview")}</h3>
              <p>
                {values.faces} {t("roomDialogs.wall")}{" "}
                {t(values.faces === 1 ? "roomDialogs.face" : "roomDialogs.faces")} · {values.heightMeters.toFixed(1)}{" "}
                {t("roomDialogs.metresHighNumber024PxMaximumTextureSide")}
              </p>
              <PosterPreview values={values} label={t("roomDialogs.livePosterPreview")} image={artwork} />
            </>
          )}
        </aside>
      </div>
    </div>
  );
}
