// The in-app video player of a YouTube website poster: the privacy-enhanced embedding of the video in a
// 16:9 box, with "Open on YouTube" (the browser, through the core) and "Close" below it.

import "../client/screenTexts";
import { useEffect, useRef } from "react";

import { useTexts } from "../common/texts";
import { youtubeEmbedAddress, youtubeVideoId } from "./posterPainter";
import { escapeCloses } from "../common/escapeCloses";
import "./youtubePlayer.css";

export interface YouTubePlayerProps {
  poster: { id: string; title: string; websiteUrl?: string | null };
  onOpenOnYouTube(posterId: string): void;
  onClose(): void;
}

export default function YouTubePlayer({ poster, onOpenOnYouTube, onClose }: YouTubePlayerProps) {
  const { t } = useTexts();
  const close = useRef<HTMLButtonElement>(null);
  const id = youtubeVideoId(poster.websiteUrl);
  useEffect(() => close.current?.focus(), []);
  // An address that names no video gets no player.
  if (!id) return null;
  return (
    <div
      className="vt-youtube-player"
      role="group"
      aria-label={t("scene.wallPosters.youtubePlayerForValue", { value0: poster.title })}
      onKeyDown={(event) => escapeCloses(event, onClose)}
    >
      <div className="vt-youtube-frame">
        <iframe
          src={youtubeEmbedAddress(id)}
          title={t("scene.wallPosters.valueOnYouTube", { value0: poster.title })}
          allow="autoplay; encrypted-media; picture-in-picture; fullscreen"
          allowFullScreen
          referrerPolicy="strict-origin-when-cross-origin"
        />
      </div>
      <div className="vt-youtube-actions">
        <button
          type="button"
          onClick={() => {
            onClose();
            onOpenOnYouTube(poster.id);
          }}
        >
          {t("scene.wallPosters.openOnYouTube")}
        </button>
        <button ref={close} type="button" onClick={onClose}>
          {t("posterViewer.close")}
        </button>
      </div>
    </div>
  );
}
