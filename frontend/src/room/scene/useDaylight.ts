// The room's light by the user's lighting mode: in astronomical mode it follows the clock, read again
// every minute.

import { useEffect, useState } from "react";
import { ceilingLightFactor, daylight as daylightLevel, roomLightLevels } from "../lighting";
import type { RoomPreferences } from "../types";

const DAYLIGHT_REFRESH_MS = 60_000;

export function useDaylight(preferences: RoomPreferences | null | undefined) {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), DAYLIGHT_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  const mode = preferences?.lightingMode ?? "manual";
  const daylight = daylightLevel(mode, now, preferences?.latitude ?? 0, preferences?.longitude ?? 0);
  const factor = ceilingLightFactor(mode, preferences?.lightBrightness ?? 1, daylight);
  return { daylight, factor, levels: roomLightLevels(daylight) };
}
