// Keeps the wall video manager on the user's playback preferences and the shown room, and tells it when
// the window is hidden or shown again.

import { useEffect } from "react";

import { wallVideoManager, type VideoPlaybackPolicy } from "./WallVideoManager";

export function useWallVideoPolicy(policy: Partial<VideoPlaybackPolicy> | null | undefined, roomId: string | null) {
  const max = policy?.maxActiveVideos;
  const outOfView = policy?.pauseVideosOutOfView;
  const outsideRoom = policy?.pauseVideosOutsideActiveRoom;
  useEffect(() => {
    wallVideoManager.configure(
      { maxActiveVideos: max, pauseVideosOutOfView: outOfView, pauseVideosOutsideActiveRoom: outsideRoom },
      roomId,
    );
  }, [max, outOfView, outsideRoom, roomId]);
  useEffect(() => {
    const update = () => wallVideoManager.setWindowVisible(document.visibilityState !== "hidden");
    document.addEventListener("visibilitychange", update);
    update();
    return () => document.removeEventListener("visibilitychange", update);
  }, []);
}
