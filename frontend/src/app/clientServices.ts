// The store's services bound to the real command client, catalogs and sound cues.

import { client, enableSoundCues, loadLanguage, playCue, translate, translateMessage } from "../client";
import type {
  PackageImportResultDto,
  PreferencesDto,
  StartupIndexDto,
  UndoStatusDto,
  WorldStateDto,
  WorldSwitchDto,
} from "../store/records";
import type { StoreServices } from "../store/services";

// The client hands results over as received; these are the records the core writes for each command.
export const clientServices: StoreServices = {
  commands: {
    getStartupIndex: () => client.getStartupIndex() as Promise<unknown> as Promise<StartupIndexDto>,
    getBootstrap: () => client.getBootstrap() as Promise<unknown> as Promise<WorldStateDto>,
    getUndoStatus: () => client.getUndoStatus() as Promise<unknown> as Promise<UndoStatusDto>,
    getWorld: (roomId, password) => client.getWorld({ roomId, password }) as Promise<unknown> as Promise<WorldSwitchDto>,
    importWorldPackage: () =>
      client.importWorldPackage() as Promise<unknown> as Promise<PackageImportResultDto | null>,
    setLanguage: (language) => client.setLanguage({ language }) as Promise<unknown> as Promise<PreferencesDto>,
    savePlayerPose: (roomId, x, z, yaw) => client.savePlayerPose({ roomId, x, z, yaw }),
    publishPortableWorkspaceSession: (worldId) => client.publishPortableWorkspaceSession({ worldId }),
    closeApplicationWindow: () => client.closeApplicationWindow(),
  },
  loadLanguage,
  translateMessage: (message) => translateMessage(message),
  translate: (key, values) => translate(key, values),
  enableSoundCues,
  playCue,
};
