// The floor plan editor's head: the world shown and the way to another, the drawing tools, undo and close,
// and the line under it that explains the chosen tool.

import { useTexts } from "../common/texts";
import { worldChoiceLabels, type WorldApartFacts } from "../common/worldsApart";
import type { WorldDto } from "../store/records";
import { EDITOR_TOOLS, MAX_LIGHTS, type EditorTool } from "./editorTools";

export interface PlanEditorHeadProps {
  room: WorldDto;
  w: number;
  d: number;
  worlds: readonly ({ id: string; name: string } & WorldApartFacts)[];
  tool: EditorTool;
  zoom: number;
  busy: boolean;
  lightsFull: boolean;
  undo: { canUndo: boolean; label?: string | null };
  onTool(tool: EditorTool): void;
  onSelectWorld(worldId: string): void;
  onOpenWorldSelector(): void;
  onUndo(): void;
  onClose(): void;
}

export function PlanEditorHead(props: PlanEditorHeadProps) {
  const { room, tool, busy, lightsFull, undo } = props;
  const { t } = useTexts();
  const worldLabels = worldChoiceLabels(t, props.worlds);
  return (
    <>
      <header className="vt-plan-head">
        <div>
          <small>
            {t("floorPlanEditor.topView")} · {props.w} × {props.d} m
          </small>
          <h1>{room.name}</h1>
        </div>
        <select
          aria-label={t("floorPlanEditor.chooseWorld")}
          value={room.id}
          disabled={busy}
          onChange={(event) => props.onSelectWorld(event.target.value)}
        >
          {props.worlds.map((world) => (
            <option key={world.id} value={world.id}>
              {worldLabels.get(world.id)}
            </option>
          ))}
        </select>
        <button type="button" onClick={props.onOpenWorldSelector}>
          {t("floorPlanEditor.newWorld")}
        </button>
        <div role="toolbar" aria-label={t("floorPlanEditor.drawingTools")} className="vt-plan-tools">
          {EDITOR_TOOLS.map((row) => (
            <button
              key={row.tool}
              type="button"
              aria-pressed={tool === row.tool}
              data-tool={row.tool}
              disabled={row.tool === "light" && lightsFull}
              onClick={() => props.onTool(row.tool)}
            >
              {t(row.label)}
            </button>
          ))}
        </div>
        <button
          type="button"
          disabled={busy || !undo.canUndo}
          title={
            undo.canUndo
              ? t("floorPlanEditor.undoValueCtrlZ", { value0: undo.label ?? "" })
              : t("floorPlanEditor.noCompletedActionToUndo")
          }
          onClick={props.onUndo}
        >
          {t("floorPlanEditor.undo")}
        </button>
        <button type="button" className="vt-primary" title="M" onClick={props.onClose}>
          {t("floorPlanEditor.close")}
        </button>
      </header>
      <p className="vt-plan-hint">
        {t(`floorPlanEditor.hint.${tool}`)} · 5–250% · {Math.round(props.zoom * 100)}%
        {lightsFull && (
          <span className="vt-plan-lights-full" role="note">
            {" "}
            · {t("floorPlanEditor.thisWorldAlreadyHasTheMaximumOf", { count: MAX_LIGHTS })}
          </span>
        )}
      </p>
    </>
  );
}
