// The action groups the room's first frame does not run, built together: their code loads as one file on
// the first call of any of them, or once the room's first frame is on the screen (interfaceStore.ts).

import type {
  BoxActions,
  ManagedContentActions,
  PlanActions,
  PreferenceActions,
  WorkspaceSyncActions,
  WorldActions,
} from "../actionInterfaces";
import { boxActions } from "./boxActions";
import type { ActionContext } from "./context";
import { managedContentActions } from "./managedContentActions";
import { planActions } from "./planActions";
import { preferenceActions } from "./preferenceActions";
import { workspaceSyncActions } from "./workspaceSyncActions";
import { worldActions } from "./worldActions";

export type OnDemandActions = WorldActions &
  BoxActions &
  ManagedContentActions &
  PlanActions &
  PreferenceActions &
  WorkspaceSyncActions;

export function onDemandActions(ctx: ActionContext): OnDemandActions {
  return {
    ...worldActions(ctx),
    ...boxActions(ctx),
    ...managedContentActions(ctx),
    ...planActions(ctx),
    ...preferenceActions(ctx),
    ...workspaceSyncActions(ctx),
  };
}
