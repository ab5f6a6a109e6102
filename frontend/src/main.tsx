import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { ApplicationView } from "./app/ApplicationView";
import { PageDialogHost } from "./dialogs/PageDialogHost";
import { PAGE_DIALOG_EVENT, type PageDialogServices } from "./dialogs/pageDialogState";
import { clientServices } from "./app/clientServices";
import { InterfaceErrorBoundary } from "./app/InterfaceErrorBoundary";
import { TextsContext } from "./common/texts";
import { WorldEntry } from "./app/worldEntry";
import { walkableIn } from "./store/roomBinding";
import {
  bridge,
  client,
  installErrorCapture,
  listen,
  languageDisplayName,
  playCue,
  report,
  SUPPORTED_LANGUAGES,
  translate,
  translateMessage,
} from "./client";
import { createInterfaceStore } from "./store/interfaceStore";
import { PlayerPoseSaver } from "./store/playerPoseSaver";
import "./app/app.css";

installErrorCapture();
document.documentElement.dataset.theme = "light";
document.documentElement.style.colorScheme = "light";

const texts = () => ({ t: translate, message: (text: string) => translateMessage(text) });

const container = document.getElementById("root");
if (!container) {
  throw new Error(translate("app.vantarelCouldNotInitializeTheMainWindow"));
}

const store = createInterfaceStore(clientServices);
const poseSaver = new PlayerPoseSaver(clientServices.commands.savePlayerPose);
const entry = new WorldEntry({
  store,
  poseSaver,
  publishSession: clientServices.commands.publishPortableWorkspaceSession,
  report: (origin, context, error) => report(origin, context, error),
  playCue,
  walkableIn,
});

// The loopback host has no native dialogs: the page draws them when the core asks, and only in that host.
const pageDialogs: PageDialogServices | null =
  bridge()?.platform === "http"
    ? {
        listFolder: (args) => client.listFolder(args),
        answerDialog: (args) => client.answerDialog(args),
        listen: (handler) => listen(PAGE_DIALOG_EVENT, handler),
      }
    : null;

createRoot(container).render(
  <StrictMode>
    <TextsContext.Provider value={texts()}>
      <InterfaceErrorBoundary report={(origin, context, error, extra) => report(origin, context, error, [extra])}>
        <ApplicationView
          store={store}
          entry={entry}
          texts={texts}
          languages={SUPPORTED_LANGUAGES}
          languageName={languageDisplayName}
          playCue={playCue}
          closeWindow={clientServices.commands.closeApplicationWindow}
        />
        {pageDialogs && <PageDialogHost services={pageDialogs} />}
      </InterfaceErrorBoundary>
    </TextsContext.Provider>
  </StrictMode>,
);
