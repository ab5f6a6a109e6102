import { useEffect, useState } from "react";
import type { LightingMode } from "./types";

// What the lighting forms read from the preferences when they open.
export interface LightingFormStart {
  lightingMode: LightingMode;
  lightBrightness: number;
  locationName?: string | null;
  latitude: number;
  longitude: number;
}

const CLOCK_REFRESH_MS = 60_000;

// The one lighting form's state, shared by the settings page and an internet world's global settings:
// the fields copied once when the form opens, the clock the automatic mode shows (refreshed while that
// mode is on), and whether the location can be saved.
export function useLightingForm(start: LightingFormStart) {
  const [mode, setMode] = useState<LightingMode>(start.lightingMode);
  const [brightness, setBrightness] = useState(start.lightBrightness);
  const [locationName, setLocationName] = useState(start.locationName ?? "");
  const [latitude, setLatitude] = useState(String(start.latitude));
  const [longitude, setLongitude] = useState(String(start.longitude));
  const [now, setNow] = useState(() => new Date());
  const automatic = mode === "astronomical";
  useEffect(() => {
    if (!automatic) return;
    const timer = window.setInterval(() => setNow(new Date()), CLOCK_REFRESH_MS);
    return () => window.clearInterval(timer);
  }, [automatic]);

  const lat = Number(latitude);
  const lon = Number(longitude);
  const coordinatesValid =
    latitude.trim() !== "" &&
    longitude.trim() !== "" &&
    Number.isFinite(lat) &&
    Number.isFinite(lon) &&
    Math.abs(lat) <= 90 &&
    Math.abs(lon) <= 180;
  const name = locationName.trim();
  const valid = coordinatesValid && name.length > 0 && name.length <= 100;
  return {
    mode,
    setMode,
    automatic,
    brightness,
    setBrightness,
    locationName,
    setLocationName,
    latitude,
    setLatitude,
    longitude,
    setLongitude,
    now,
    lat,
    lon,
    coordinatesValid,
    valid,
  };
}
