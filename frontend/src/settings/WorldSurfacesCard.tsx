// The current world's surfaces: floor, ceiling and the inside of the four boundary walls.

import { useState } from "react";
import { useStore } from "zustand";

import { HexColorInput } from "../client/HexColorInput";
import type { WorldDto } from "../client/records";
import { useTexts } from "../common/texts";
import { CeilingStylePicker, FloorMaterialPicker } from "../dialogs/SurfacePickers";
import { Card, submitted, type SettingsCardProps } from "./settingsCard";

export function WorldSurfacesCard({ store, room }: SettingsCardProps & { room: WorldDto }) {
  const state = useStore(store);
  const { message } = useTexts();
  const busy = state.busyId !== null;
  const [floorColor, setFloorColor] = useState(room.floorColor);
  const [floorMaterial, setFloorMaterial] = useState<string>(room.floorMaterial);
  const [ceilingColor, setCeilingColor] = useState(room.ceilingColor);
  const [ceilingStyle, setCeilingStyle] = useState<string>(room.ceilingStyle);
  const [boundary, setBoundary] = useState({
    north: room.boundaryNorthColor,
    south: room.boundarySouthColor,
    west: room.boundaryWestColor,
    east: room.boundaryEastColor,
  });
  return (
    <Card
      kicker={message("Current world")}
      title={message("World surfaces")}
      intro={
        <>
          {message("Set the complete floor, ceiling and the visible inside of all four walls at the outer edge of ")}
          <strong>{room.name}</strong>.
        </>
      }
    >
      <form
        className="vt-settings-row"
        onSubmit={submitted(() => void store.getState().setFloorSurface(floorColor, floorMaterial))}
      >
        <FloorMaterialPicker value={floorMaterial} onChange={setFloorMaterial} tint={floorColor} disabled={busy} />
        <HexColorInput label={message("Floor color / tint")} value={floorColor} onChange={setFloorColor} />
        <button type="submit" disabled={busy}>
          {message("Save floor surface")}
        </button>
      </form>
      <form
        className="vt-settings-row"
        onSubmit={submitted(() => void store.getState().setCeilingSurface(ceilingColor, ceilingStyle))}
      >
        <CeilingStylePicker value={ceilingStyle} onChange={setCeilingStyle} color={ceilingColor} disabled={busy} />
        <HexColorInput label={message("Ceiling color")} value={ceilingColor} onChange={setCeilingColor} />
        <button type="submit" disabled={busy}>
          {message("Save ceiling surface")}
        </button>
      </form>
      <form
        className="vt-settings-row"
        aria-label={message("Inside boundary-wall colors")}
        onSubmit={submitted(
          () =>
            void store.getState().setBoundaryWallColors(boundary.north, boundary.south, boundary.west, boundary.east),
        )}
      >
        {(["north", "south", "west", "east"] as const).map((side) => {
          const name = message(`${side[0]!.toUpperCase()}${side.slice(1)} boundary`);
          return (
            <span key={side} className="vt-settings-field">
              <span>{name}</span>
              <HexColorInput
                compact
                label={`${name} ${message("inside color")}`}
                value={boundary[side]}
                onChange={(c) => setBoundary((b) => ({ ...b, [side]: c }))}
              />
            </span>
          );
        })}
        <button type="submit" disabled={busy}>
          {message("Save boundary walls")}
        </button>
      </form>
    </Card>
  );
}
