// The full-window view of a wall poster: its label, title and body, and the poster painted at its size.

import "../client/screenTexts";
import { useEffect, useRef } from "react";

import { useTexts } from "../common/texts";
import { paintPosterCanvas, posterCanvasSize, posterKindLabel, type PaintedPoster } from "../room/posterPainter";
import "./readers.css";
import { escapeCloses } from "../common/escapeCloses";

export interface ViewedPoster extends PaintedPoster {
  id: string;
  coveredSegmentIds: readonly string[];
  heightMeters: number;
  altText?: string | null;
}

export interface PosterViewerProps {
  poster: ViewedPoster;
  publicWorld?: boolean;
  onClose(): void;
}

export default function PosterViewer({ poster, publicWorld = false, onClose }: PosterViewerProps) {
  const { message } = useTexts();
  const canvas = useRef<HTMLCanvasElement>(null);
  const close = useRef<HTMLButtonElement>(null);
  const width = Math.max(0.82, Math.max(1, poster.coveredSegmentIds.length) - 0.18);
  const height = Math.min(5, Math.max(0.8, poster.heightMeters));

  useEffect(() => close.current?.focus(), []);
  useEffect(() => {
    const target = canvas.current;
    const context = target?.getContext("2d");
    if (!target || !context) return;
    const size = posterCanvasSize(width, height);
    target.width = size.width;
    target.height = size.height;
    paintPosterCanvas(context, size.width, size.height, poster);
  }, [poster, width, height]);

  const body = poster.body?.trim();
  return (
    <section
      className="vt-reader vt-poster-viewer"
      role="dialog"
      aria-label={message("Poster viewer")}
      onKeyDown={(event) => escapeCloses(event, onClose)}
    >
      <header className="vt-reader-head">
        <div>
          <p className="vt-eyebrow">
            {publicWorld ? `${message("Public world · read-only")} · ` : ""}
            {posterKindLabel(poster)}
          </p>
          <h2>{poster.title}</h2>
          {body && <p className="vt-poster-body">{body}</p>}
        </div>
        <div className="vt-reader-tools">
          <button ref={close} type="button" onClick={onClose}>
            {message("Close")}
          </button>
        </div>
      </header>
      <div className="vt-reader-body vt-poster-canvas">
        <canvas
          ref={canvas}
          role="img"
          aria-label={poster.altText || message("{{value0}} poster").replace("{{value0}}", poster.title)}
        />
      </div>
    </section>
  );
}
