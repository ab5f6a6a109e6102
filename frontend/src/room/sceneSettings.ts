// The settings every part of the scene reads: the graphics record and the render scheduler, shared
// through one context so that each component reads them without passing them down.

import { createContext, useContext } from "react";
import { DEFAULT_GRAPHICS } from "./graphicsPresets";
import type { RenderActivityScheduler } from "./renderScheduler";
import type { GraphicsPreferences } from "./types";

export const GraphicsContext = createContext<GraphicsPreferences>(DEFAULT_GRAPHICS);

export function useGraphics(): GraphicsPreferences {
  return useContext(GraphicsContext);
}

export const SchedulerContext = createContext<RenderActivityScheduler | null>(null);

export function useRenderScheduler(): RenderActivityScheduler {
  const scheduler = useContext(SchedulerContext);
  if (!scheduler) throw new Error("The render scheduler is only available inside the room scene.");
  return scheduler;
}
