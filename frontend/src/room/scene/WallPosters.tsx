// Wall posters: a frame and a painted face where each poster hangs, and a double-click on one launches it.

import { useThree } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import * as THREE from "three";

import { posterLayout, type PosterLayout, type PosterOnWall } from "../posterLayout";
import type { PlanSegment } from "../types";

export interface RoomPoster extends PosterOnWall {
  title: string;
  kind: string;
  backgroundColor?: string;
  textColor?: string;
  accentColor?: string;
  revision?: number;
}

/** The texture canvas for a poster of this aspect: the longer side 1,024 pixels. */
export function posterCanvasSize(width: number, height: number): { width: number; height: number } {
  const aspect = width / height;
  return aspect >= 1
    ? { width: 1024, height: Math.max(96, Math.round(1024 / aspect)) }
    : { width: Math.max(96, Math.round(1024 * aspect)), height: 1024 };
}

function paintPoster(poster: RoomPoster, layout: PosterLayout): THREE.CanvasTexture | null {
  const size = posterCanvasSize(layout.width, layout.height);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) return null;
  const W = size.width;
  const H = size.height;
  context.fillStyle = poster.backgroundColor || "#F8FAFC";
  context.fillRect(0, 0, W, H);
  context.fillStyle = poster.accentColor || "#2563EB";
  context.fillRect(0, 0, W, Math.max(18, 0.075 * H));
  const margin = Math.max(28, 0.065 * W);
  const fontSize = Math.max(24, Math.min(0.13 * W, 0.15 * H) * 0.6);
  context.fillStyle = poster.textColor || "#0F172A";
  context.font = `800 ${Math.round(fontSize)}px "DejaVu Sans", "Liberation Sans", sans-serif`;
  context.textBaseline = "top";
  // Words wrapped into the width; the title stays plain text.
  const lines: string[] = [];
  let line = "";
  for (const word of poster.title.split(/\s+/)) {
    const next = line ? `${line} ${word}` : word;
    if (context.measureText(next).width > W - 2 * margin && line) {
      lines.push(line);
      line = word;
    } else line = next;
  }
  if (line) lines.push(line);
  lines.slice(0, 4).forEach((text, i) => context.fillText(text, margin, 0.13 * H + i * fontSize * 1.12, W - 2 * margin));
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}

function Poster({ poster, layout }: { poster: RoomPoster; layout: PosterLayout }) {
  const texture = useMemo(
    () => paintPoster(poster, layout),
    // Repainted when what it shows changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [poster.id, poster.revision, poster.title, poster.backgroundColor, poster.textColor, poster.accentColor, layout.width, layout.height],
  );
  useEffect(() => () => texture?.dispose(), [texture]);
  const frame = 0.1;
  const pick = { kind: "poster", posterId: poster.id, segmentId: poster.segmentId };
  return (
    <group position={[layout.x, layout.y, layout.z]} rotation={[0, layout.rotationY, 0]}>
      <mesh position={[0, 0, -0.0325]} userData={pick}>
        <boxGeometry args={[layout.width + 2 * frame, layout.height + 2 * frame, 0.065]} />
        <meshStandardMaterial color="#111827" metalness={0.08} roughness={0.72} />
      </mesh>
      <mesh position={[0, 0, 0.004]} userData={pick}>
        <planeGeometry args={[layout.width, layout.height]} />
        <meshBasicMaterial map={texture} toneMapped={false} polygonOffset polygonOffsetFactor={-1} />
      </mesh>
    </group>
  );
}

const raycaster = new THREE.Raycaster();
const ndc = new THREE.Vector2();

export function WallPosters({
  posters,
  segments,
  gridWidth,
  gridDepth,
  onLaunchPoster,
}: {
  posters: readonly RoomPoster[];
  segments: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
  onLaunchPoster?: (posterId: string) => void;
}) {
  const byId = useMemo(() => new Map(segments.map((s) => [s.id, s])), [segments]);
  const placed = useMemo(
    () =>
      posters
        .map((poster) => ({ poster, layout: posterLayout(poster, byId, gridWidth, gridDepth) }))
        .filter((entry): entry is { poster: RoomPoster; layout: PosterLayout } => entry.layout !== null),
    [posters, byId, gridWidth, gridDepth],
  );
  const group = useRef<THREE.Group>(null);
  const { gl, camera } = useThree();
  const launch = useRef(onLaunchPoster);
  launch.current = onLaunchPoster;

  // A double-click aims at the crosshair when it began in look mode, else at the pointer (whose first
  // press may have started look mode).
  useEffect(() => {
    const canvas = gl.domElement;
    let pressedInLook = false;
    let lastPress = 0;
    const onPointerDown = () => {
      const now = performance.now();
      if (now - lastPress > 500) pressedInLook = document.pointerLockElement === canvas;
      lastPress = now;
    };
    const onDoubleClick = (event: MouseEvent) => {
      const root = group.current;
      if (!root || !launch.current) return;
      if (pressedInLook) ndc.set(0, 0);
      else {
        const rect = canvas.getBoundingClientRect();
        ndc.set(((event.clientX - rect.left) / rect.width) * 2 - 1, -(((event.clientY - rect.top) / rect.height) * 2 - 1));
      }
      raycaster.setFromCamera(ndc, camera);
      const hit = raycaster.intersectObject(root, true)[0];
      const id = (hit?.object.userData as { posterId?: string } | undefined)?.posterId;
      if (id) launch.current(id);
    };
    canvas.addEventListener("pointerdown", onPointerDown, true);
    canvas.addEventListener("dblclick", onDoubleClick);
    return () => {
      canvas.removeEventListener("pointerdown", onPointerDown, true);
      canvas.removeEventListener("dblclick", onDoubleClick);
    };
  }, [gl, camera]);

  return (
    <group ref={group}>
      {placed.map(({ poster, layout }) => (
        <Poster key={poster.id} poster={poster} layout={layout} />
      ))}
    </group>
  );
}
