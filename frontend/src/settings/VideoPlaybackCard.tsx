// The limits of wall videos, saved with their button.

import { useState } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { Card, submitted, type SettingsCardProps } from "./settingsCard";

export function VideoPlaybackCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { message } = useTexts();
  const prefs = state.preferences!;
  const busy = state.busyId !== null;
  const [pauseOutOfView, setPauseOutOfView] = useState(prefs.pauseVideosOutOfView);
  const [pauseOutside, setPauseOutside] = useState(prefs.pauseVideosOutsideActiveRoom);
  const [maxVideos, setMaxVideos] = useState(prefs.maxActiveVideos);
  return (
    <Card
      kicker={message("Wall media")}
      title={message("Video playback")}
      intro={message(
        "These local limits keep video decoding, audio, and GPU work predictable. Autoplay always starts muted.",
      )}
    >
      <form
        onSubmit={submitted(
          () => void store.getState().setVideoPlaybackPreferences(pauseOutOfView, pauseOutside, maxVideos),
        )}
      >
        <label>
          <input type="checkbox" checked={pauseOutOfView} onChange={(e) => setPauseOutOfView(e.target.checked)} />{" "}
          {message("Pause outside view")}
        </label>
        <p>
          <small>{message("Pause a screen when its centre leaves the camera view.")}</small>
        </p>
        <label>
          <input type="checkbox" checked={pauseOutside} onChange={(e) => setPauseOutside(e.target.checked)} />{" "}
          {message("Pause outside the active world")}
        </label>
        <p>
          <small>{message("Stop playback as soon as you switch to another world.")}</small>
        </p>
        <label className="vt-settings-field">
          <span>
            {message("Simultaneous videos · ")}
            {maxVideos}
          </span>
          <input
            type="range"
            min={1}
            max={8}
            step={1}
            value={maxVideos}
            onChange={(e) => setMaxVideos(Number(e.target.value))}
          />
        </label>
        <button type="submit" disabled={busy}>
          {message("Save video playback")}
        </button>
      </form>
    </Card>
  );
}
