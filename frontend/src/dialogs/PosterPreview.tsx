// The poster studio's preview: the poster's artwork as the wall would load it, painted live by the wall's
// own poster painter on a canvas of the poster's painted size.

import { useEffect, useRef, useState } from "react";

import { formatDecimal } from "../client/localeFormat";
import { useTexts } from "../common/texts";
import { loadPosterImage } from "../room/posterImages";
import { paintPosterCanvas, posterCanvasSize, type PosterImage } from "../room/posterPainter";
import type { PosterValues, StudioPoster } from "./roomDialogRules";

/** The poster's artwork for the preview: its stored asset, else its media address; only safe addresses are
 *  loaded, a failed load shows none, and a newer poster record cancels an older load. */
export function usePosterArtwork(poster: StudioPoster | null, load: (posterId: string) => Promise<string | null>) {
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
function PosterCanvas({ values, label, image }: { values: PosterValues; label: string; image: PosterImage | null }) {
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

/** The studio's side column: the live preview, or for a file drawn directly on the wall, a note. */
export function PosterPreview({
  values,
  direct,
  image,
}: {
  values: PosterValues;
  direct: boolean;
  image: PosterImage | null;
}) {
  const { t } = useTexts();
  return (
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
            {t(values.faces === 1 ? "roomDialogs.countWallFace" : "roomDialogs.countWallFaces", {
              value0: values.faces,
            })}{" "}
            · {formatDecimal(values.heightMeters, 1)} {t("roomDialogs.metresHighNumber024PxMaximumTextureSide")}
          </p>
          <PosterCanvas values={values} label={t("roomDialogs.livePosterPreview")} image={image} />
        </>
      )}
    </aside>
  );
}
