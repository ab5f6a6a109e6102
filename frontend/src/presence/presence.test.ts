import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { firstRoomFrameShown } from "../common/afterFirstFrame";
import { DevicePresenceController, devicesInWorld, type PresenceDevice } from "./DevicePresenceController";
import { PresencePublisher, type PresenceInput } from "./PresencePublisher";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

const pose = (x: number) => ({ x, z: 2, yaw: 0.5 });

describe("the presence publisher", () => {
  it("writes a continuous walk about every 5 s and once more 900 ms after the player stops", () => {
    const writes: { at: number; input: PresenceInput }[] = [];
    const publisher = new PresencePublisher(async (input) => void writes.push({ at: Date.now() - 1_000_000, input }));
    // Twelve seconds of walking, one step per 100 ms.
    for (let t = 0; t <= 12000; t += 100) {
      publisher.recordMovement("w1", pose(t / 1000));
      vi.advanceTimersByTime(100);
    }
    vi.advanceTimersByTime(2000);
    expect(writes.map((w) => w.at)).toEqual([0, 5000, 10000, 12900]);
    expect(writes.at(-1)!.input).toEqual({ worldId: "w1", x: 12, z: 2, yaw: 0.5, status: "active" });
  });

  it("writes a teleport at once and counts it as the last movement write", () => {
    const times: number[] = [];
    const publisher = new PresencePublisher(async () => void times.push(Date.now() - 1_000_000));
    publisher.publishNow("w1", pose(1));
    vi.advanceTimersByTime(1000);
    publisher.recordMovement("w1", pose(2)); // within 5 s of the teleport: waits for the stop
    vi.advanceTimersByTime(899);
    expect(times).toEqual([0]);
    vi.advanceTimersByTime(1);
    expect(times).toEqual([0, 1900]);
  });

  it("sends no heartbeat before a first position, then the latest with its status; failures are let go", async () => {
    const inputs: PresenceInput[] = [];
    const publisher = new PresencePublisher(async (input) => {
      inputs.push(input);
      throw new Error("workspace offline");
    });
    publisher.heartbeat("away");
    expect(inputs).toEqual([]);
    publisher.publishNow("w1", pose(3));
    publisher.heartbeat("away");
    await vi.runAllTimersAsync();
    expect(inputs.map((i) => i.status)).toEqual(["active", "away"]);
  });

  it("stops the stop timer on dispose", () => {
    const write = vi.fn(async () => undefined);
    const publisher = new PresencePublisher(write);
    publisher.recordMovement("w1", pose(1));
    publisher.dispose();
    vi.advanceTimersByTime(5000);
    expect(write).toHaveBeenCalledTimes(1);
  });
});

function presencePort(sharing: boolean) {
  const calls: string[] = [];
  const writes: PresenceInput[] = [];
  let devices: PresenceDevice[] = [];
  const port = {
    getDevicePresenceSettings: vi.fn(async () => {
      calls.push("settings");
      return { deviceIdShort: "ab12", deviceName: "Laptop", sharePresence: sharing, avatarColor: "#d9a441" };
    }),
    listDevicePresence: vi.fn(async () => {
      calls.push(`list@${Date.now() - 1_000_000}`);
      return { devices, skippedInvalidFiles: 0 };
    }),
    updateDevicePresence: vi.fn(async ({ input }: { input: PresenceInput }) => void writes.push(input)),
    updateDevicePresenceSettings: vi.fn(async (args: { deviceName: string; sharePresence: boolean }) => ({
      deviceIdShort: "ab12",
      deviceName: args.deviceName,
      sharePresence: args.sharePresence,
      avatarColor: "#d9a441",
    })),
  };
  return { port, calls, writes, setDevices: (next: PresenceDevice[]) => (devices = next) };
}

function controllerFor(sharing: boolean, visible = { now: true }, frameShown = true) {
  if (frameShown) firstRoomFrameShown();
  const fake = presencePort(sharing);
  const notices: [string, boolean][] = [];
  const reports: string[] = [];
  const controller = new DevicePresenceController(fake.port, {
    latestPose: () => pose(4),
    visible: () => visible.now,
    report: (origin, context) => void reports.push(`${origin}/${context}`),
    notify: (text, failed) => void notices.push([text, failed]),
    failureText: (failure) =>
      failure instanceof Error ? failure.message : "Vantarel could not read the folder contents.",
  });
  return { ...fake, controller, notices, reports, visible };
}

describe("the device presence controller", () => {
  // First in the file: the page's room has not drawn its first frame yet.
  it("writes nothing for the others before the room's first frame is on the screen, then the latest pose", async () => {
    const { controller, writes, calls } = controllerFor(true, { now: true }, false);
    controller.show("ws1", "w1");
    await vi.advanceTimersByTimeAsync(0);
    controller.publishNow(pose(1));
    controller.recordMovement(pose(2));
    await vi.advanceTimersByTimeAsync(40000);
    expect(calls.slice(0, 2)).toEqual(["settings", "list@0"]);
    expect(controller.state.settings?.sharePresence).toBe(true);
    expect(writes).toEqual([]);
    firstRoomFrameShown();
    await vi.advanceTimersByTimeAsync(0);
    await vi.dynamicImportSettled();
    expect(writes).toEqual([{ worldId: "w1", x: 4, z: 2, yaw: 0.5, status: "active" }]);
  });

  it("polls the other devices every 5 s only while a workspace and a world are known", async () => {
    const { controller, calls, port } = controllerFor(false);
    controller.show(null, "w1");
    controller.show("ws1", null);
    await vi.advanceTimersByTimeAsync(6000);
    expect(calls).toEqual([]);
    controller.show("ws1", "w1");
    await vi.advanceTimersByTimeAsync(10500);
    expect(calls).toEqual(["settings", "list@6000", "list@11000", "list@16000"]);
    controller.show("ws1", null);
    await vi.advanceTimersByTimeAsync(10000);
    expect(port.listDevicePresence).toHaveBeenCalledTimes(3);
    expect(controller.state).toEqual({ settings: null, devices: [] });
  });

  it("while sharing publishes at once, beats every 30 s, and says away when the page is hidden", async () => {
    const { controller, writes, visible } = controllerFor(true);
    controller.show("ws1", "w1");
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toEqual([{ worldId: "w1", x: 4, z: 2, yaw: 0.5, status: "active" }]);
    await vi.advanceTimersByTimeAsync(30000);
    expect(writes.map((w) => w.status)).toEqual(["active", "active"]);
    visible.now = false;
    controller.visibilityChanged();
    await vi.advanceTimersByTimeAsync(30000);
    expect(writes.map((w) => w.status)).toEqual(["active", "active", "away", "away"]);
  });

  it("does not publish movements or teleports when presence is not shared", async () => {
    const { controller, writes } = controllerFor(false);
    controller.show("ws1", "w1");
    await vi.advanceTimersByTimeAsync(0);
    controller.recordMovement(pose(1));
    controller.publishNow(pose(2));
    controller.visibilityChanged();
    await vi.advanceTimersByTimeAsync(40000);
    expect(writes).toEqual([]);
  });

  it("saves the trimmed name, publishes once sharing is on and tells the user", async () => {
    const { controller, port, writes, notices } = controllerFor(false);
    controller.show("ws1", "w1");
    await vi.advanceTimersByTimeAsync(0);
    expect(await controller.saveDevicePresenceSettings("  Studio PC ", true)).toBe(true);
    expect(port.updateDevicePresenceSettings).toHaveBeenCalledWith({ deviceName: "Studio PC", sharePresence: true });
    expect(controller.state.settings?.sharePresence).toBe(true);
    expect(writes).toHaveLength(1);
    expect(notices).toEqual([["Device presence settings saved.", false]]);
  });

  it("shows a failed save's message and keeps the old settings", async () => {
    const { controller, port, notices } = controllerFor(false);
    controller.show("ws1", "w1");
    await vi.advanceTimersByTimeAsync(0);
    port.updateDevicePresenceSettings.mockRejectedValueOnce(new Error("The device name is too long."));
    expect(await controller.saveDevicePresenceSettings("x", true)).toBe(false);
    expect(notices).toEqual([["The device name is too long.", true]]);
    expect(controller.state.settings?.sharePresence).toBe(false);
  });

  it("reports failed loads to the log only, and drops answers that arrive after the world changed", async () => {
    const { controller, port, reports } = controllerFor(true);
    port.getDevicePresenceSettings.mockRejectedValueOnce(new Error("busy"));
    port.listDevicePresence.mockRejectedValueOnce(new Error("busy"));
    controller.show("ws1", "w1");
    await vi.advanceTimersByTimeAsync(0);
    expect(reports).toEqual(["frontend.presence/load_settings", "frontend.presence/list_devices"]);

    let answer: (value: { devices: PresenceDevice[]; skippedInvalidFiles: number }) => void = () => undefined;
    port.listDevicePresence.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    controller.show("ws1", "w2");
    controller.show("ws1", "w3");
    answer({ devices: [{ deviceRef: "late" } as PresenceDevice], skippedInvalidFiles: 0 });
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state.devices.map((d) => d.deviceRef)).not.toContain("late");
  });
});

describe("the devices the room draws", () => {
  const device = (deviceRef: string, activeWorldId: string | null, status: string): PresenceDevice => ({
    deviceRef,
    deviceName: deviceRef,
    activeWorldId,
    status,
    x: 0,
    z: 0,
    yaw: 0,
    avatarColor: "#fff",
  });
  it("are the active or away ones in the shown world", () => {
    const devices = [
      device("a", "w1", "active"),
      device("b", "w1", "away"),
      device("c", "w1", "stale"),
      device("d", "w1", "offline"),
      device("e", "w2", "active"),
      device("f", null, "active"),
    ];
    expect(devicesInWorld(devices, "w1").map((d) => d.deviceRef)).toEqual(["a", "b"]);
    expect(devicesInWorld(devices, null)).toEqual([]);
  });
});
