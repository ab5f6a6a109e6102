// The baseline of the frame-rate bench: a canvas that draws one full-screen plane every frame, with the
// same renderer options as the room, to tell the host's own cost from the room's.

import { Canvas, useFrame } from "@react-three/fiber";
import { createRoot } from "react-dom/client";
import { SCENE_ELEMENT_ID } from "../RoomScene";
import { exposeFrameCounter } from "./frameCounter";

const query = new URLSearchParams(location.search);
const antialias = query.get("aa") !== "0";
exposeFrameCounter();

function Spin() {
  useFrame(({ camera }) => {
    camera.rotation.y += 0.001;
  });
  return (
    <mesh position={[0, 0, -2]}>
      <planeGeometry args={[20, 20]} />
      <meshBasicMaterial color="#888888" />
    </mesh>
  );
}

const element = document.getElementById("bench");
if (element) {
  createRoot(element).render(
    <Canvas gl={{ antialias, alpha: false }} dpr={1} onCreated={({ gl }) => (gl.domElement.id = SCENE_ELEMENT_ID)}>
      <Spin />
    </Canvas>,
  );
}
