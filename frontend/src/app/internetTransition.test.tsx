// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { createInterfaceStore } from "../store/interfaceStore";
import { PlayerPoseSaver } from "../store/playerPoseSaver";
import { fakeServices, world, worldSwitch } from "../testStore";
import { ApplicationView } from "./ApplicationView";
import { WorldEntry } from "./worldEntry";

// The room offers the two things these tests do in it: walking to a pose and through an internet portal.
vi.mock("./RoomStage", () => ({
  default: (props: {
    room: { name: string };
    teleportRequest: { id: number; pose: { x: number } } | null;
    onPlayerPoseChange(pose: { x: number; z: number; yaw: number }): void;
    interaction: { onInternetPortalEnter(url: string): void };
  }) => (
    <div className="room-stage" data-teleport={props.teleportRequest ? JSON.stringify(props.teleportRequest) : ""}>
      {props.room.name}
      <button type="button" className="walk" onClick={() => props.onPlayerPoseChange({ x: 3, z: 4, yaw: 0.5 })} />
      <button
        type="button"
        className="portal"
        onClick={() => props.interaction.onInternetPortalEnter("https://public.example/world.json")}
      />
    </div>
  ),
}));

vi.mock("../internet/InternetWorldViewer", () => ({
  default: ({ address, onExit }: { address: string; onExit(target: string): void }) => (
    <div className="viewer" data-address={address}>
      <button type="button" className="leave" onClick={() => onExit("room")} />
    </div>
  ),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const texts = (language: string) => ({
  t: (key: string) => `${language}:${key}`,
  message: (text: string) => text,
});

const click = async (selector: string) => {
  const element = container.querySelector<HTMLElement>(selector);
  expect(element).not.toBeNull();
  await act(async () => element!.click());
};

it("leaves the local room for the internet world behind the transition screen and comes back at the pose", async () => {
  let releaseFlush: () => void = () => {};
  const saved: unknown[][] = [];
  const fake = fakeServices(
    {
      getWorld: () => Promise.resolve(worldSwitch(world("w1", "My room"))),
      savePlayerPose: (...args: unknown[]) => {
        saved.push(args);
        return new Promise<undefined>((resolve) => (releaseFlush = () => resolve(undefined)));
      },
    },
    {
      refresh_source_statuses: () => Promise.resolve([]),
      synchronize_managed_root: () => Promise.resolve({ boxes: [], removedBoxIds: [], removedWallPosterIds: [] }),
    },
  );
  const store = createInterfaceStore(fake.services);
  const entry = new WorldEntry({
    store,
    poseSaver: new PlayerPoseSaver(fake.services.commands.savePlayerPose),
    publishSession: fake.services.commands.publishPortableWorkspaceSession,
    report: () => {},
    playCue: fake.services.playCue,
    walkableIn: () => () => true,
  });
  await act(async () => {
    root.render(
      <ApplicationView
        store={store}
        entry={entry}
        texts={texts}
        languages={["en"]}
        languageName={() => "English"}
        playCue={fake.services.playCue}
        coreEvents={{
          subscribeWorkspaceSync: () => Promise.resolve(() => undefined),
          subscribeManagedSync: () => Promise.resolve(() => undefined),
        }}
      />,
    );
  });
  await click(".vt-picker button.vt-primary");
  await act(async () => {});
  await click(".walk");
  await click(".portal");

  // While the pose is being saved the transition screen stands in place of the room (once its code is
  // there: it loads after the room's first frame, which this mocked room never reports).
  await act(() => vi.waitFor(() => expect(container.textContent).toContain("Preparing the internet portal…")));
  expect(container.querySelector(".room-stage")).toBeNull();
  expect(saved.at(-1)?.slice(1)).toEqual([3, 4, 0.5]);
  await act(async () => releaseFlush());
  const viewer = container.querySelector(".viewer");
  expect(viewer?.getAttribute("data-address")).toBe("https://public.example/world.json");
  expect(container.querySelector(".vt-status")).toBeNull();

  await click(".leave");
  const room = container.querySelector(".room-stage");
  expect(room?.textContent).toContain("My room");
  expect(JSON.parse(room!.getAttribute("data-teleport")!).pose).toEqual({ x: 3, z: 4, yaw: 0.5 });
});
