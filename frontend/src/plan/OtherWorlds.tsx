// The editor's side list of the other worlds, each with a miniature of its floor, boundary colours,
// arrival point and last player position.

import { useTexts } from "../common/texts";
import { worldApartText } from "../common/worldsApart";
import type { WorldDto } from "../store/records";
import { shownName } from "../client/shownNames";

/** Where a position (metres from the centre) sits in a miniature, in percent, kept inside it. */
export function miniaturePercent(position: number, size: number): number {
  if (size === 0) return 50;
  return Math.min(100, Math.max(0, ((position + size / 2) / size) * 100));
}

export function OtherWorlds({
  worlds,
  sharedNames,
  busy,
  onSelect,
}: {
  worlds: readonly WorldDto[];
  /** The worlds whose name another world shares, the shown one included: these show their times too. */
  sharedNames: ReadonlySet<string>;
  busy: boolean;
  onSelect(id: string): void;
}) {
  const { t } = useTexts();
  return (
    <aside className="vt-plan-worlds" aria-label={t("floorPlanEditor.otherWorlds")}>
      <h2>{t("floorPlanEditor.otherWorlds")}</h2>
      {worlds.length === 0 && <p>{t("floorPlanEditor.createAnotherWorldToSeeItBesideThis")}</p>}
      {worlds.map((world) => (
        <button
          key={world.id}
          type="button"
          className="vt-plan-world"
          disabled={busy}
          onClick={() => onSelect(world.id)}
        >
          <strong>{shownName(world.name)}</strong>
          <small>{world.passwordProtected ? t("floorPlanEditor.locked") : t("floorPlanEditor.open")}</small>
          <span
            className="vt-plan-mini"
            style={{
              background: world.floorColor,
              borderTopColor: world.boundaryNorthColor,
              borderBottomColor: world.boundarySouthColor,
              borderLeftColor: world.boundaryWestColor,
              borderRightColor: world.boundaryEastColor,
            }}
          >
            <i
              className="vt-plan-mini-arrival"
              style={{
                left: `${miniaturePercent(world.entryX, world.gridWidth)}%`,
                top: `${miniaturePercent(world.entryZ, world.gridDepth)}%`,
              }}
            />
            <i
              className="vt-plan-mini-player"
              style={{
                left: `${miniaturePercent(world.playerX, world.gridWidth)}%`,
                top: `${miniaturePercent(world.playerZ, world.gridDepth)}%`,
              }}
            />
          </span>
          <small>
            {world.gridWidth} × {world.gridDepth} m ·{" "}
            {world.passwordProtected ? t("floorPlanEditor.passwordRequired") : t("floorPlanEditor.openDirectly")}
          </small>
          {sharedNames.has(world.id) && <small>{worldApartText(t, world, { size: false })}</small>}
        </button>
      ))}
    </aside>
  );
}
