import { describe, expect, it } from "vitest";

import { createInterfaceStore } from "../store/interfaceStore";
import { PlayerPoseSaver } from "../store/playerPoseSaver";
import { deferred, fakeServices, world, worldSwitch } from "../testStore";
import { WorldEntry } from "./worldEntry";

const manualTimers = () => {
  const pending: (() => void)[] = [];
  return {
    timers: { setTimeout: (callback: () => void) => pending.push(callback), clearTimeout: () => pending.splice(0) },
    fire: () => pending.splice(0).forEach((callback) => callback()),
  };
};

async function setUp(options: { walkable?: (x: number, z: number) => boolean } = {}) {
  const order: string[] = [];
  const reports: string[] = [];
  const home = world("w1", "My room", { entryX: 2, entryZ: 3, entryYaw: 1, playerX: -4, playerZ: 5, playerYaw: 2 });
  const other = world("w2", "Atelier", { entryX: 6, entryZ: 7, entryYaw: 0.5 });
  const saved = deferred<void>();
  const fake = fakeServices({
    getWorld: (roomId) => (
      order.push(`getWorld ${roomId}`),
      Promise.resolve(worldSwitch(roomId === "w1" ? home : other))
    ),
    publishPortableWorkspaceSession: (worldId) => (
      order.push(`publish ${worldId}`),
      Promise.reject(new Error("no workspace"))
    ),
  });
  const store = createInterfaceStore(fake.services);
  await store.getState().initialize();
  const { timers, fire } = manualTimers();
  const poseSaver = new PlayerPoseSaver((roomId, x) => (order.push(`save ${roomId} ${x}`), saved.promise), timers);
  const entry = new WorldEntry({
    store,
    poseSaver,
    publishSession: (worldId) => fake.services.commands.publishPortableWorkspaceSession(worldId),
    report: (origin, context) => reports.push(`${origin} ${context}`),
    playCue: (cue) => order.push(`cue ${cue}`),
    walkableIn: () => options.walkable ?? (() => true),
  });
  return { store, entry, order, reports, saved, fire, fake };
}

describe("WorldEntry", () => {
  it("opens a world from the picker at its stored pose and records poses there", async () => {
    const { store, entry, order, fire } = await setUp();
    expect(await entry.open("w1")).toBe(true);
    expect(order).toEqual(["getWorld w1", "cue teleport"]);
    expect(entry.placement()).toEqual({ x: -4, z: 5, yaw: 2 });
    // Placed once per shown world.
    expect(entry.placement()).toBeNull();
    entry.recordPose({ x: 9, z: 9, yaw: 0 });
    fire();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(order.at(-1)).toBe("save w1 9");
    expect(store.getState().room?.id).toBe("w1");
  });

  it("saves the pose before switching and publishes the session of the world being left beside the switch", async () => {
    const { entry, order, reports, saved } = await setUp();
    await entry.open("w1");
    entry.placement();
    entry.recordPose({ x: 1, z: 1, yaw: 0 });
    order.length = 0;

    const switching = entry.open("w2", null, true);
    // Poses reported during the switch belong to no world and are not recorded.
    entry.recordPose({ x: 50, z: 50, yaw: 0 });
    await Promise.resolve();
    expect(order).toEqual(["save w1 1"]);
    saved.resolve();
    expect(await switching).toBe(true);
    expect(order).toEqual(["save w1 1", "publish w1", "getWorld w2", "cue teleport"]);
    expect(reports).toEqual(["frontend.workspace_session publish_before_world_switch"]);
    // Through a portal the player arrives at the entry pose.
    expect(entry.placement()).toEqual({ x: 6, z: 7, yaw: 0.5 });
  });

  it("switches while the session of the world being left is still being published", async () => {
    const { store, entry, order, fake } = await setUp();
    await entry.open("w1");
    const published = deferred<void>();
    fake.services.commands.publishPortableWorkspaceSession = (worldId) => (
      order.push(`publish ${worldId}`),
      published.promise
    );
    order.length = 0;
    expect(await entry.open("w2")).toBe(true);
    expect(order).toEqual(["publish w1", "getWorld w2", "cue teleport"]);
    expect(store.getState().room?.id).toBe("w2");
    published.resolve();
  });

  it("moves the arrival to the nearest walkable spot", async () => {
    const { entry } = await setUp({ walkable: (x, z) => !(x === -4 && z === 5) });
    await entry.open("w1");
    expect(entry.placement()).toEqual({ x: -5, z: 4, yaw: 2 });
  });

  it("plays no teleport cue and resumes at the stored pose after a failed switch", async () => {
    const { entry, order, store, fake } = await setUp();
    fake.services.commands.getWorld = () => Promise.reject({ code: "not_found", message: "gone", retryable: false });
    expect(await entry.open("w2", null, true)).toBe(false);
    expect(order).not.toContain("cue teleport");
    expect(store.getState().error?.code).toBe("not_found");
  });
});
