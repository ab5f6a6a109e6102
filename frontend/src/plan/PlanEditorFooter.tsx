// The floor plan editor's status line: the last change's result, saving, a wall that may not go where it is
// drawn, or how to use the plan; and the selected source with its place.

import { useTexts } from "../common/texts";
import type { BoxDto } from "../store/records";
import { WALL_WARNING } from "./planGestures";

const IDLE_STATUS =
  "Double-click a free position to go there, or a source to open it. Changes are saved automatically.";

export function PlanEditorFooter({
  status,
  busy,
  wallInvalid,
  selectedBox,
}: {
  status: string;
  busy: boolean;
  wallInvalid: boolean;
  selectedBox: BoxDto | null;
}) {
  const { t, message } = useTexts();
  const shown = status || (busy ? "Saving change…" : wallInvalid ? WALL_WARNING : IDLE_STATUS);
  return (
    <footer
      className={wallInvalid && !status && !busy ? "vt-plan-status vt-invalid" : "vt-plan-status"}
      aria-live="polite"
    >
      <span>{message(shown)}</span>
      {selectedBox && (
        <span className="vt-plan-selected">
          {selectedBox.name} ·{" "}
          {selectedBox.managed
            ? t("floorPlanEditor.managedBox")
            : selectedBox.sourceKind === "file"
              ? t("floorPlanEditor.readOnlyFile")
              : t("floorPlanEditor.readOnlyBox")}{" "}
          · {t("floorPlanEditor.x")} {selectedBox.gridX + 1} · {t("floorPlanEditor.layer")} {selectedBox.gridY + 1} ·{" "}
          {t("floorPlanEditor.z")} {selectedBox.gridZ + 1}
        </span>
      )}
    </footer>
  );
}
