// The viewer's controller for the component's life: made once, attached while mounted, shown the address
// it is given, and handed the window's keys first (a key it takes goes no further).

import { useEffect, useState, useSyncExternalStore } from "react";

import type { SoundCue } from "../client/soundCues";
import { isEditableTarget } from "../room/geometry";
import { exitLookMode } from "../room/lookMode";
import type { ExitTarget, InternetClient } from "./types";
import { InternetViewerController } from "./viewerController";

/** The next animation frame or 50 ms, whichever comes first. */
function settle(): Promise<void> {
  return new Promise((resolve) => {
    const timer = window.setTimeout(resolve, 50);
    window.requestAnimationFrame(() => {
      window.clearTimeout(timer);
      resolve();
    });
  });
}

/** A ref that always holds the latest value, for callbacks made once. */
function useLatest<T>(value: T): { readonly current: T } {
  const [ref] = useState(() => ({ current: value }));
  ref.current = value;
  return ref;
}

export function useViewerController({
  address,
  client,
  onExit,
  playCue,
}: {
  address: string;
  client: InternetClient;
  onExit(target: ExitTarget): void;
  playCue(cue: SoundCue): void;
}) {
  const [controller] = useState(
    () =>
      new InternetViewerController({
        client,
        playCue: (cue) => playCueRef.current(cue),
        exit: (target) => exitRef.current(target),
        randomId: () => crypto.randomUUID(),
        settle,
        leaveLook: exitLookMode,
      }),
  );
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  const exitRef = useLatest(onExit);
  const playCueRef = useLatest(playCue);

  useEffect(() => {
    controller.attach();
    return () => controller.detach();
  }, [controller]);

  useEffect(() => {
    controller.show(address);
  }, [controller, address]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const taken = controller.handleKey({
        code: event.code,
        shift: event.shiftKey,
        ctrl: event.ctrlKey,
        alt: event.altKey,
        meta: event.metaKey,
        repeat: event.repeat,
        inTextField: isEditableTarget(event.target),
        handled: event.defaultPrevented,
      });
      if (!taken) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [controller]);

  return { controller, state };
}
