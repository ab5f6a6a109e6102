// The poster studio's sections about what the poster shows: its texts and addresses, and either the
// colours of a file drawn directly on the wall or the painted poster's style, colours and artwork.

import { HexColorInput } from "../client/HexColorInput";
import { useTexts } from "../common/texts";
import { PosterChoice } from "./PosterChoice";
import type { PosterFieldProps } from "./PosterPlacementFields";
import { ALIGN_KEYS, FIT_KEYS, FRAME_KEYS, STYLE_KEYS, websiteHintKey } from "./posterStudioTexts";
import {
  POSTER_ALIGNMENTS,
  POSTER_FITS,
  POSTER_FRAMES,
  POSTER_LIMITS,
  POSTER_STYLES,
  type StudioPoster,
} from "./roomDialogRules";

const COLOR_FIELDS = [
  ["backgroundColor", "roomDialogs.background"],
  ["textColor", "roomDialogs.text"],
  ["accentColor", "roomDialogs.accent"],
] as const;

/** The title, and for a painted poster its body, badge and alignment; a website or world its address. */
export function PosterTextSection({
  values,
  change,
  source,
  direct,
}: PosterFieldProps & { source: boolean; direct: boolean }) {
  const { t } = useTexts();
  return (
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
          <PosterChoice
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
          <span className="vt-hint">{t(websiteHintKey(values.websiteUrl))}</span>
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
  );
}

/** A file drawn directly on the wall: leftover artwork to remove, and a Markdown file's two colours. */
export function DirectContentSection({
  values,
  change,
  poster,
  busy,
  onRemoveArtwork,
}: PosterFieldProps & { poster: StudioPoster | null; busy: boolean; onRemoveArtwork(): void }) {
  const { t } = useTexts();
  return (
    <section className="vt-studio-section">
      <h3>{t("roomDialogs.directWallContent")}</h3>
      <p>{t("roomDialogs.vantarelDisplaysTheOriginalFileContentFramelessAnd")}</p>
      {poster?.assetId && (
        <button type="button" disabled={busy} onClick={onRemoveArtwork}>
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
  );
}

/** A painted poster's look: style, frame, artwork fit, colours, and its artwork with the description
 *  artwork needs before it can be chosen. */
export function PosterAppearanceSection({
  values,
  change,
  poster,
  busy,
  onChooseArtwork,
  onRemoveArtwork,
}: PosterFieldProps & {
  poster: StudioPoster | null;
  busy: boolean;
  onChooseArtwork(): void;
  onRemoveArtwork(): void;
}) {
  const { t } = useTexts();
  const storedAlt = (poster?.altText ?? "").trim() !== "";
  const hasArtwork = Boolean(poster?.assetId || poster?.mediaUrl);
  return (
    <section className="vt-studio-section">
      <PosterChoice
        name="style"
        label={t("roomDialogs.visualStyle")}
        value={values.style}
        options={POSTER_STYLES}
        keys={STYLE_KEYS}
        onChange={(style) => change({ style })}
      />
      <PosterChoice
        name="frame"
        label={t("roomDialogs.frame")}
        value={values.frame}
        options={POSTER_FRAMES}
        keys={FRAME_KEYS}
        onChange={(frame) => change({ frame })}
      />
      <PosterChoice
        name="imageFit"
        label={t("roomDialogs.artworkFit")}
        value={values.imageFit}
        options={POSTER_FITS}
        keys={FIT_KEYS}
        onChange={(imageFit) => change({ imageFit })}
      />
      <div className="vt-color-row">
        {COLOR_FIELDS.map(([field, key]) => (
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
        <button type="button" disabled={busy || !poster || !storedAlt} onClick={onChooseArtwork}>
          {t(hasArtwork ? "roomDialogs.replaceArtwork" : "roomDialogs.chooseArtwork")}
        </button>
        <button type="button" disabled={busy || !poster || !hasArtwork} onClick={onRemoveArtwork}>
          {t("roomDialogs.removeArtwork")}
        </button>
      </div>
      {!poster && <p className="vt-hint">{t("roomDialogs.saveThePosterOnceBeforeChoosingArtwork")}</p>}
      {poster && !storedAlt && <p className="vt-hint">{t("roomDialogs.enterAnArtworkDescriptionAndSaveThePoster")}</p>}
    </section>
  );
}
