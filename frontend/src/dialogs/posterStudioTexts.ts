// The catalog keys the poster studio shows for its choices, and the texts that follow what the poster
// is: the submit button's words and the website address's hint.

import { youtubeVideoId } from "../room/posterPainter";
import type { PosterValues, StudioPoster } from "./roomDialogRules";

export const KIND_KEYS: Record<string, string> = {
  display: "roomDialogs.displayOnly",
  website: "roomDialogs.website",
  internet_world: "roomDialogs.publicVantarelWorld",
  terminal: "roomDialogs.terminal",
  program: "roomDialogs.programSelectedOnThisComputer",
};
export const STYLE_KEYS: Record<string, string> = {
  classic: "roomDialogs.classic",
  cinematic: "roomDialogs.cinematic",
  editorial: "roomDialogs.editorial",
  neon: "roomDialogs.neon",
  graffiti: "roomDialogs.graffiti",
};
export const FRAME_KEYS: Record<string, string> = {
  none: "common.none",
  slim: "roomDialogs.slim",
  gallery: "roomDialogs.gallery",
  lightbox: "roomDialogs.lightbox",
};
export const FIT_KEYS: Record<string, string> = { cover: "roomDialogs.cover", contain: "roomDialogs.contain" };
export const ALIGN_KEYS: Record<string, string> = {
  left: "roomDialogs.left",
  center: "roomDialogs.centre",
  right: "roomDialogs.right",
};
export const ASPECT_KEYS: Record<string, string> = { source: "roomDialogs.sourceFile" };
/** Aspect ratios are shown as they are written, not translated. */
export const ASPECT_LABELS: Record<string, string> = { "16_9": "16:9", "4_3": "4:3", "21_9": "21:9" };

/** The submit button's key: a program poster first picks its program (or locates it again on a device
 *  where its link is missing); every other poster saves and closes. */
export function posterSubmitKey(kind: PosterValues["kind"], poster: StudioPoster | null): string {
  if (kind !== "program") return "roomDialogs.saveAndClose";
  return poster?.kind === "program" && poster.programLinked === false
    ? "roomDialogs.locateProgramOnThisDevice"
    : "roomDialogs.chooseProgramSaveAndClose";
}

/** The hint under a website address: a recognised video is downloaded on saving, any other page opens in
 *  the browser. */
export function websiteHintKey(websiteUrl: string): string {
  return youtubeVideoId(websiteUrl) !== null
    ? "roomDialogs.youtubeVideoRecognizedSavingDownloadsAndStoresIts"
    : "roomDialogs.normalWebsitesOpenInTheDefaultBrowserSupported";
}
