// The application view's side of device presence: one controller for the view's lifetime following the
// active workspace and the shown world, the page's visibility, and the other devices' saved sessions
// while the world selector is open.

import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";

import { client, isCommandError, report, translateMessage } from "../client";
import type { PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import {
  DevicePresenceController,
  devicesInWorld,
  type DevicePresencePort,
  type PresenceDevice,
} from "./DevicePresenceController";

export interface DevicePresenceOptions {
  workspaceShortId: string | null;
  worldId: string | null;
  latestPose(): PlayerPose | null;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

const SAVE_FAILED = "Vantarel could not read the folder contents.";

/** What the room shows of another device in this world. */
function shownDevice(device: PresenceDevice) {
  return {
    reference: device.deviceRef,
    name: device.deviceName,
    avatarColor: device.avatarColor,
    status: device.status,
    x: device.x,
    z: device.z,
    yaw: device.yaw,
  };
}
type ShownDevice = ReturnType<typeof shownDevice>;

function sameDevice(a: ShownDevice, b: ShownDevice): boolean {
  return (Object.keys(a) as (keyof ShownDevice)[]).every((key) => Object.is(a[key], b[key]));
}

export function useDevicePresence({ workspaceShortId, worldId, latestPose, notify, playCue }: DevicePresenceOptions) {
  const hooks = useRef({ latestPose, notify, playCue });
  hooks.current = { latestPose, notify, playCue };
  const controller = useMemo(
    () =>
      new DevicePresenceController(client as unknown as DevicePresencePort, {
        latestPose: () => hooks.current.latestPose(),
        visible: () => typeof document === "undefined" || document.visibilityState !== "hidden",
        report: (origin, context, failure) => report(origin, context, failure),
        notify: (text, failed) => {
          if (failed) hooks.current.playCue("error");
          hooks.current.notify(text);
        },
        failureText: (failure) =>
          translateMessage(isCommandError(failure) && failure.message ? failure.message : SAVE_FAILED),
      }),
    [],
  );
  useEffect(() => () => controller.dispose(), [controller]);
  useEffect(() => controller.show(workspaceShortId, worldId), [controller, workspaceShortId, worldId]);
  useEffect(() => {
    const changed = () => controller.visibilityChanged();
    document.addEventListener("visibilitychange", changed);
    return () => document.removeEventListener("visibilitychange", changed);
  }, [controller]);
  const state = useSyncExternalStore(
    (listener) => controller.subscribe(listener),
    () => controller.state,
  );
  // Each poll answers a new list; the room draws (and shadows) the avatars again only when what it shows
  // of them changed, so an unchanged answer keeps the list it had.
  const shownDevices = useRef<readonly ShownDevice[]>([]);
  const remoteDevices = useMemo(() => {
    const next = devicesInWorld(state.devices, worldId).map(shownDevice);
    const before = shownDevices.current;
    if (next.length === before.length && next.every((device, i) => sameDevice(device, before[i]!))) return before;
    shownDevices.current = next;
    return next;
  }, [state.devices, worldId]);
  return { controller, settings: state.settings, devices: state.devices, remoteDevices };
}

export interface PortableSessionSummary {
  sessionRef: string;
  worldId: string;
  deviceName: string;
  itemCount: number;
  savedAt: number;
  unavailableItemCount: number;
  suspendedItemCount: number;
  currentDevice: boolean;
}

/** Other devices' saved sessions of the shown world, read each time the selector opens or the world
 *  changes while it is open; this device's own sessions are left out. */
export function usePortableSessions(selectorOpen: boolean, worldId: string | null): readonly PortableSessionSummary[] {
  const [sessions, setSessions] = useState<readonly PortableSessionSummary[]>([]);
  useEffect(() => {
    setSessions([]);
    if (!selectorOpen || !worldId) return;
    let live = true;
    client
      .listPortableSessions({ worldId })
      .then((list) => {
        if (!live) return;
        const found = ((list as { sessions?: PortableSessionSummary[] })?.sessions ?? []).filter(
          (session) => !session.currentDevice,
        );
        setSessions(found);
      })
      .catch((failure) => {
        if (!live) return;
        report("frontend.portable_session", "list_sessions", failure);
        setSessions([]);
      });
    return () => {
      live = false;
    };
  }, [selectorOpen, worldId]);
  return sessions;
}
