// Leaving the page saves what is still pending: the pose, the open items and, with a host, the whole
// session before the core closes the window.

import { useEffect } from "react";

import { bridge, report } from "../../client";
import { writeUnsavedDrafts } from "../../readers/unsavedDrafts";
import { installCloseFlush } from "../closeFlush";
import type { WorldEntry } from "../worldEntry";
import type { ViewStore } from "./viewStore";

export function useSavedOnClose(
  entry: WorldEntry,
  views: ViewStore,
  closeWindow: (() => Promise<unknown>) | undefined,
): void {
  useEffect(() => {
    const onUnload = () => {
      entry.flushOnUnload();
      void views.getState().parts.workspace?.controller.flush();
    };
    window.addEventListener("pagehide", onUnload);
    window.addEventListener("beforeunload", onUnload);
    return () => {
      window.removeEventListener("pagehide", onUnload);
      window.removeEventListener("beforeunload", onUnload);
    };
  }, [entry, views]);

  // With a host, its close request first saves the pose and the session, then closes through the core.
  useEffect(() => {
    const host = bridge();
    if (!host || !closeWindow) return;
    return installCloseFlush({
      listen: (event, handler) => host.listen(event, handler),
      flushPose: () => entry.flushPose(),
      flushItems: () => Promise.all([writeUnsavedDrafts(), views.getState().parts.workspace?.controller.flush()]),
      flushWorkspace: () => entry.flushWorkspace(),
      closeWindow,
      report: (origin, context, failure) => report(origin, context, failure),
    });
  }, [entry, closeWindow, views]);
}
