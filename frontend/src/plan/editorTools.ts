// The editor's tools in toolbar order, with the catalog keys of their labels.

export type EditorTool =
  "pan" | "wall" | "door" | "portal" | "arrival" | "window" | "color" | "floorLine" | "light" | "erase";

export const EDITOR_TOOLS: readonly { tool: EditorTool; label: string }[] = [
  { tool: "pan", label: "floorPlanEditor.pan" },
  { tool: "wall", label: "floorPlanEditor.wall" },
  { tool: "door", label: "floorPlanEditor.door" },
  { tool: "portal", label: "floorPlanEditor.portal" },
  { tool: "arrival", label: "floorPlanEditor.arrival" },
  { tool: "window", label: "floorPlanEditor.window" },
  { tool: "color", label: "floorPlanEditor.color" },
  { tool: "floorLine", label: "floorPlanEditor.line" },
  { tool: "light", label: "floorPlanEditor.light" },
  { tool: "erase", label: "floorPlanEditor.eraser" },
];

/** A world holds at most this many ceiling lights. */
export const MAX_LIGHTS = 14;
