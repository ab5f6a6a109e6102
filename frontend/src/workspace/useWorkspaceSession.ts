// The controller's state as a React value.

import { useSyncExternalStore } from "react";

import type { WorkspaceSessionController, WorkspaceSessionState } from "./WorkspaceSessionController";

export function useWorkspaceSession(controller: WorkspaceSessionController): WorkspaceSessionState {
  return useSyncExternalStore(controller.subscribe, controller.getState, controller.getState);
}
