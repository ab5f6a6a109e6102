// The page's own dialogs, drawn for the queued request of PageDialogHost.tsx: a folder, file or save-as
// chooser over the core's folder listing, and a message box. The core checks a chosen path as it checks
// one from a native dialog.

import type { PageDialogRequest } from "../client/records";
import "./pageDialogs.css";
import { PageChooser } from "./PageChooser";
import type { PageDialogServices } from "./pageDialogState";
import { PageMessage } from "./PageMessage";

export default function PageDialog({
  request,
  listFolder,
  onAnswer,
}: {
  request: PageDialogRequest;
  listFolder: PageDialogServices["listFolder"];
  /** The chosen path or button; neither for a cancel. */
  onAnswer(path: string | null, button: string | null): void;
}) {
  if (request.kind === "message" || request.kind === "confirm")
    return <PageMessage request={request} onAnswer={(button) => onAnswer(null, button)} />;
  return <PageChooser request={request} listFolder={listFolder} onAnswer={(path) => onAnswer(path, null)} />;
}
