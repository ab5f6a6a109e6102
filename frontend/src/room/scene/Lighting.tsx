// Ambient, sky and sun light from the daylight level, and the scene background.

import { HEMISPHERE_GROUND, HEMISPHERE_SKY, SUN_COLOR, SUN_POSITION, roomLightLevels } from "../lighting";

export function Lighting({ daylight }: { daylight: number }) {
  const levels = roomLightLevels(daylight);
  return (
    <>
      <color attach="background" args={[levels.background]} />
      <ambientLight color="#FFFFFF" intensity={levels.ambientIntensity} />
      <hemisphereLight args={[HEMISPHERE_SKY, HEMISPHERE_GROUND, levels.hemisphereIntensity]} />
      <directionalLight
        color={SUN_COLOR}
        intensity={levels.sunIntensity}
        position={[...SUN_POSITION]}
        castShadow={false}
      />
    </>
  );
}
