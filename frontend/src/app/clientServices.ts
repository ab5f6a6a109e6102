// The store's services bound to the real command client, catalogs and sound cues.

import {
  client,
  confirmAction,
  enableSoundCues,
  loadLanguage,
  playCue,
  report,
  translate,
  translateMessage,
} from "../client";
import type { StoreServices } from "../store/services";

export const clientServices: StoreServices = {
  commands: {
    getStartupIndex: () => client.getStartupIndex(),
    getBootstrap: () => client.getBootstrap(),
    getUndoStatus: () => client.getUndoStatus(),
    getWorld: (roomId, password) => client.getWorld({ roomId, password }),
    importWorldPackage: () => client.importWorldPackage(),
    setLanguage: (language) => client.setLanguage({ language }),
    savePlayerPose: (roomId, x, z, yaw) => client.savePlayerPose({ roomId, x, z, yaw }),
    publishPortableWorkspaceSession: (worldId) => client.publishPortableWorkspaceSession({ worldId }),
    closeApplicationWindow: () => client.closeApplicationWindow(),
  },
  client,
  confirm: (message, values) => confirmAction(message, values),
  report,
  loadLanguage,
  translateMessage: (message) => translateMessage(message),
  translate: (key, values) => translate(key, values),
  enableSoundCues,
  playCue,
};
