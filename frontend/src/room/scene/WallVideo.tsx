// A local video on its poster's face: a muted inline video element registered with the wall video
// manager, its frames copied into a texture as they come, shown only once a frame is there; the manager
// hears every 0.2 s whether the poster is in view.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo, useRef, useState } from "react";
import * as THREE from "three";

import { mediaAddress } from "../../client";
import { useRenderScheduler } from "../sceneSettings";
import { projectedInView, videoPlaneSize } from "../wallVideoLayout";
import { wallVideoManager } from "../WallVideoManager";

export interface WallVideoSettings {
  aspectRatio?: string | null;
  autoplay?: boolean | null;
  repeat?: boolean | null;
  volume?: number | null;
}

export function WallVideo({
  videoId,
  address,
  roomId,
  width,
  height,
  settings,
}: {
  videoId: string;
  /** A local-source address of the prepared video. */
  address: string;
  roomId: string | null;
  width: number;
  height: number;
  settings: WallVideoSettings | null | undefined;
}) {
  const scheduler = useRenderScheduler();
  const camera = useThree((state) => state.camera);
  const group = useRef<THREE.Group>(null);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const [shown, setShown] = useState(false);
  const shownRef = useRef(false);
  const video = useMemo(() => {
    const element = document.createElement("video");
    element.muted = true;
    element.playsInline = true;
    element.controls = false;
    element.preload = "auto";
    element.crossOrigin = "anonymous";
    element.disablePictureInPicture = true;
    element.disableRemotePlayback = true;
    return element;
  }, []);
  const texture = useMemo(() => {
    const made = new THREE.VideoTexture(video);
    made.colorSpace = THREE.SRGBColorSpace;
    return made;
  }, [video]);
  useEffect(() => () => texture.dispose(), [texture]);

  useEffect(() => {
    video.loop = settings?.repeat ?? false;
  }, [video, settings?.repeat]);

  useEffect(() => {
    let autoplayTried = false;
    let lastTime = -1;
    const frame = () => {
      if (video.readyState < HTMLMediaElement.HAVE_CURRENT_DATA) return;
      if (video.currentTime !== lastTime || !shownRef.current) {
        lastTime = video.currentTime;
        texture.needsUpdate = true;
        shownRef.current = true;
        setShown(true);
        scheduler.pulse("wall-video");
      }
    };
    const report = () => wallVideoManager.notify(videoId);
    const onMeta = () => setSize({ width: video.videoWidth, height: video.videoHeight });
    const onCanPlay = () => {
      if (autoplayTried || !settings?.autoplay) return;
      autoplayTried = true;
      void wallVideoManager.autoplay(videoId);
    };
    const onError = () => {
      shownRef.current = false;
      setShown(false);
    };
    const frameEvents = ["loadeddata", "play", "seeked", "timeupdate"];
    for (const name of frameEvents) video.addEventListener(name, frame);
    for (const name of ["play", "pause", "volumechange", "timeupdate"]) video.addEventListener(name, report);
    video.addEventListener("loadedmetadata", onMeta);
    video.addEventListener("canplay", onCanPlay);
    video.addEventListener("error", onError);
    // Where supported, every presented frame reaches the texture.
    let callback = 0;
    const each = () => {
      frame();
      callback = video.requestVideoFrameCallback?.(each) ?? 0;
    };
    callback = video.requestVideoFrameCallback?.(each) ?? 0;
    wallVideoManager.register(videoId, video, roomId, settings?.volume ?? 0);
    video.src = mediaAddress(address);
    return () => {
      for (const name of frameEvents) video.removeEventListener(name, frame);
      for (const name of ["play", "pause", "volumechange", "timeupdate"]) video.removeEventListener(name, report);
      video.removeEventListener("loadedmetadata", onMeta);
      video.removeEventListener("canplay", onCanPlay);
      video.removeEventListener("error", onError);
      if (callback) video.cancelVideoFrameCallback?.(callback);
      wallVideoManager.unregister(videoId, video);
      video.removeAttribute("src");
      video.load();
    };
    // The element is rebuilt only for another video or address.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [video, videoId, address, roomId]);

  // Every 0.2 s the manager hears whether the poster's centre is in view.
  const last = useRef(0);
  const centre = useMemo(() => new THREE.Vector3(), []);
  useFrame(({ clock }) => {
    if (clock.elapsedTime - last.current < 0.2 || !group.current) return;
    last.current = clock.elapsedTime;
    group.current.getWorldPosition(centre);
    wallVideoManager.setInView(videoId, projectedInView(centre.project(camera)));
  });

  const plane = videoPlaneSize(width, height, settings?.aspectRatio, size);
  return (
    <group ref={group} position={[0, 0, 0.007]}>
      <mesh visible={shown}>
        <planeGeometry args={[plane.width, plane.height]} />
        <meshBasicMaterial map={texture} toneMapped={false} />
      </mesh>
    </group>
  );
}
