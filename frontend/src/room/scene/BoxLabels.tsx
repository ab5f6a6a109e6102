// The names of the drawn boxes: a folder box carries its name on its four sides, a file has its name and
// kind above it; a moving box and the return portal carry none.

import { translate } from "../../client";
import { useTexts } from "../../common/texts";
import { boxLook, fileKindLabelKey, fileKindOf, folderBoxTitle } from "../boxAppearance";
import { boxExtent } from "../geometry";
import type { RoomBox } from "../types";
import { boxPlacement, folderBoxLabelPlaces } from "./boxMeshes";
import { FILE_LABEL_LIFT } from "./roomMeshes";
import { SurfaceLabels } from "./SurfaceLabels";
import { WorldLabel } from "./WorldLabel";

export function BoxLabels({
  boxes,
  movingIds,
  busyId,
  selectedId,
  cleanupIds,
  returnPortalId,
  transparencyEnabled,
  gridWidth,
  gridDepth,
}: {
  boxes: readonly RoomBox[];
  movingIds: ReadonlySet<string>;
  busyId: string | null | undefined;
  selectedId: string | null | undefined;
  cleanupIds: ReadonlySet<string>;
  returnPortalId: string | null;
  transparencyEnabled: boolean;
  gridWidth: number;
  gridDepth: number;
}) {
  // The room draws the names again only when their inputs change; the language is one of them.
  useTexts();
  return boxes.map((box) => {
    const look = boxLook({
      moving: movingIds.has(box.id),
      available: (box.status ?? "available") === "available",
      busy: box.id === busyId,
      cleanupSelected: cleanupIds.has(box.id),
      transparencyEnabled,
    });
    if (box.sourceKind !== "file") {
      if (movingIds.has(box.id) || box.id === returnPortalId) return null;
      const place = folderBoxLabelPlaces(box, gridWidth, gridDepth);
      return (
        <SurfaceLabels
          key={box.id}
          position={place.position}
          yaw={place.yaw}
          faces={place.faces}
          text={folderBoxTitle(box.name, box.newItemCount, translate("scene.incomingLanding.new"))}
          background={box.color}
          opacity={look.labelOpacity}
          onOpaqueBody={!look.transparent}
        />
      );
    }
    const p = boxPlacement(box, gridWidth, gridDepth);
    return (
      <WorldLabel
        key={box.id}
        position={[p.x, (box.gridY + boxExtent(box.size).levels) * 0.88 + FILE_LABEL_LIFT, p.z]}
        title={box.name}
        eyebrow={`◆ ${translate(fileKindLabelKey(fileKindOf(box.name)))}`}
        emphasised={box.id === selectedId}
        opacity={look.labelOpacity}
      />
    );
  });
}
