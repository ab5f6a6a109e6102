// The boxes on the plan: those within the visible cells (and the selected one always). In the editor a box
// takes the keyboard focus, named by its id, and the plan's key listener (usePlanViewport.ts) gives its
// Space and Enter to it; a double-click opens its source.

import { boxFootprint } from "../room/geometry";
import type { BoxDto } from "../store/records";
import { within, type CellRange } from "./planShapes";

/** The box whose square is the key's target (it has the focus), or null. */
export function planBoxOfKey(event: KeyboardEvent): string | null {
  return event.target instanceof Element ? event.target.getAttribute("data-box-id") : null;
}

export interface PlanBoxHandlers {
  onBoxClick?(box: BoxDto): void;
  onBoxDoubleClick?(box: BoxDto): void;
  /** The box the pointer entered (with its square's lower right corner on the page), or null on leaving. */
  onBoxHover?(hovered: { box: BoxDto; clientX: number; clientY: number } | null): void;
}

export function PlanBoxes({
  boxes,
  visible,
  selectedBoxId,
  onBoxClick,
  onBoxDoubleClick,
  onBoxHover,
}: PlanBoxHandlers & { boxes: readonly BoxDto[]; visible: CellRange; selectedBoxId?: string | null }) {
  return boxes
    .filter((box) => {
      const f = boxFootprint(box.size, box.rotationQuarterTurns);
      return box.id === selectedBoxId || within(box.gridX, box.gridZ, f.x, f.z, visible);
    })
    .map((box) => {
      const f = boxFootprint(box.size, box.rotationQuarterTurns);
      return (
        <rect
          key={box.id}
          x={box.gridX + 0.08}
          y={box.gridZ + 0.08}
          width={f.x - 0.16}
          height={f.z - 0.16}
          fill={box.color}
          className={box.id === selectedBoxId ? "vt-plan-box vt-selected" : "vt-plan-box"}
          data-box={box.name}
          tabIndex={onBoxClick ? 0 : undefined}
          role={onBoxClick ? "button" : undefined}
          aria-label={onBoxClick ? box.name : undefined}
          data-box-id={onBoxClick ? box.id : undefined}
          onClick={onBoxClick ? () => onBoxClick(box) : undefined}
          onPointerEnter={
            onBoxHover
              ? (event) => {
                  const r = event.currentTarget.getBoundingClientRect();
                  onBoxHover({ box, clientX: r.right, clientY: r.bottom });
                }
              : undefined
          }
          onPointerLeave={onBoxHover ? () => onBoxHover(null) : undefined}
          onDoubleClick={
            onBoxDoubleClick
              ? (event) => {
                  event.stopPropagation();
                  onBoxDoubleClick(box);
                }
              : undefined
          }
        >
          <title>{box.name}</title>
        </rect>
      );
    });
}
