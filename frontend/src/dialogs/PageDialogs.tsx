// The dialogs a host without native ones asks the page to draw (the loopback host's "vantarel:dialog"
// event): a folder, file or save-as chooser over the core's folder listing, and a message box. Each is
// answered once through `answer_dialog`, with the chosen path or button, or with neither for a cancel.
// The core checks a chosen path as it checks one from a native dialog.

import { useCallback, useEffect, useState } from "react";

import type { PageDialogRequest } from "../client/records";
import "./pageDialogs.css";
import { PageChooser } from "./PageChooser";
import { setDialogShown, type PageDialogServices } from "./pageDialogState";
import { PageMessage } from "./PageMessage";

export { PAGE_DIALOG_EVENT, type PageDialogServices } from "./pageDialogState";

export function PageDialogHost({ services }: { services: PageDialogServices }) {
  const [queue, setQueue] = useState<PageDialogRequest[]>([]);
  useEffect(() => {
    let stop: (() => Promise<void>) | null = null;
    let ended = false;
    void services
      .listen((request) => setQueue((waiting) => [...waiting, request]))
      .then((unlisten) => {
        if (ended) void unlisten();
        else stop = unlisten;
      });
    return () => {
      ended = true;
      if (stop) void stop();
    };
  }, [services]);
  const current = queue[0];
  useEffect(() => {
    setDialogShown(current !== undefined);
    // The pointer is the user's again while a dialog asks.
    if (current && typeof document !== "undefined" && document.pointerLockElement) document.exitPointerLock();
  }, [current]);
  useEffect(() => () => setDialogShown(false), []);
  const answer = useCallback(
    (path: string | null, button: string | null) => {
      if (!current) return;
      setQueue((waiting) => waiting.slice(1));
      // A dialog the core no longer waits for (answered in another tab) closes here all the same.
      void services.answerDialog({ requestId: current.id, path, button }).catch(() => undefined);
    },
    [current, services],
  );
  if (!current) return null;
  if (current.kind === "message" || current.kind === "confirm")
    return <PageMessage key={current.id} request={current} onAnswer={(button) => answer(null, button)} />;
  return (
    <PageChooser
      key={current.id}
      request={current}
      listFolder={services.listFolder}
      onAnswer={(path) => answer(path, null)}
    />
  );
}
