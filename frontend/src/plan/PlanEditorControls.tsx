// The floor plan editor's second row: the wall and floor line colours, the wall side to paint, the search
// for a source on the plan with its results, and with the eraser the clearing of the whole drawing.

import { useMemo, useState } from "react";

import { confirmAction } from "../client";
import { HexColorInput } from "../client/HexColorInput";
import { useTexts } from "../common/texts";
import type { BoxDto, WorldDto } from "../store/records";
import { boxSearch } from "./boxSearch";
import type { EditorTool } from "./editorTools";

export type WallSide = "negative" | "positive";

export interface PlanEditorControlsProps {
  room: WorldDto;
  boxes: readonly BoxDto[];
  tool: EditorTool;
  busy: boolean;
  wallColor: string;
  wallSide: WallSide;
  lineColor: string;
  /** How many walls, doors, windows, floor lines and lights clearing would remove. */
  drawnCount: number;
  /** A source is mounted as a wall poster: it must be restored before the drawing may go. */
  mountedSource: boolean;
  onTool(tool: EditorTool): void;
  onWallColor(color: string): void;
  onWallSide(side: WallSide): void;
  onLineColor(color: string): void;
  onClearDrawing(): void;
  onSelectBox(box: BoxDto): void;
}

export function PlanEditorControls(props: PlanEditorControlsProps) {
  const { room, tool, busy, drawnCount, mountedSource } = props;
  const { t } = useTexts();
  const [search, setSearch] = useState("");
  const found = useMemo(() => boxSearch(props.boxes, search), [props.boxes, search]);

  const clearDrawing = async () => {
    const ok = await confirmAction("confirm.clearFloorPlan", {
      count: drawnCount,
      value0: room.name || t("common.thisWorld"),
    });
    if (ok) props.onClearDrawing();
  };

  return (
    <>
      <div className="vt-plan-controls">
        <HexColorInput
          label={t("floorPlanEditor.chooseWallColor")}
          compact
          value={props.wallColor}
          onChange={(c) => (props.onWallColor(c), props.onTool("color"))}
        />
        <select
          aria-label={t("floorPlanEditor.wallSide")}
          value={props.wallSide}
          onChange={(event) => (props.onWallSide(event.target.value as WallSide), props.onTool("color"))}
        >
          <option value="negative">{t("floorPlanEditor.northWest")}</option>
          <option value="positive">{t("floorPlanEditor.southEast")}</option>
        </select>
        <HexColorInput
          label={t("floorPlanEditor.chooseFloorLineColor")}
          compact
          value={props.lineColor}
          onChange={(c) => (props.onLineColor(c), props.onTool("floorLine"))}
        />
        <input
          type="search"
          aria-label={t("floorPlanEditor.searchSourcesOnTheFloorPlan")}
          placeholder={t("floorPlanEditor.searchAFolderOrFile")}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        {tool === "erase" && (
          <>
            <button
              type="button"
              disabled={busy || drawnCount === 0 || mountedSource}
              onClick={() => void clearDrawing()}
            >
              {t("floorPlanEditor.clearDrawing")} ({drawnCount})
            </button>
            <small>
              {mountedSource
                ? t("floorPlanEditor.restoreMountedSourcePostersBeforeClearing")
                : t("floorPlanEditor.sourcesBoxesCabinetsColorsAndFilesStay")}
            </small>
          </>
        )}
      </div>
      {found.length > 0 && (
        <ul className="vt-plan-found" aria-label={t("floorPlanEditor.foundSources")}>
          {found.map((box) => (
            <li key={box.id}>
              <button type="button" onClick={() => props.onSelectBox(box)}>
                {box.name} · {t("floorPlanEditor.x")} {box.gridX + 1} · {t("floorPlanEditor.layer")} {box.gridY + 1} ·{" "}
                {t("floorPlanEditor.z")} {box.gridZ + 1}
              </button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
