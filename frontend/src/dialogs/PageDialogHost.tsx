// The dialogs a host without native ones asks the page to draw (the loopback host's "vantarel:dialog"
// event), in the order asked. This part of the start-up set listens and queues them, and the room treats
// a queued dialog as one over it at once; the dialogs' own code (PageDialogs.tsx) loads when the first one
// is asked for, or once the room's first frame is on the screen, and a dialog shows as soon as it is there.
// Each is answered once through `answer_dialog`, with the chosen path or button, or with neither for a
// cancel.

import { useCallback, useEffect, useState } from "react";

import type { PageDialogRequest } from "../client/records";
import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { onDemand } from "../common/onDemand";
import { setDialogShown, type PageDialogServices } from "./pageDialogState";

const pageDialog = onDemand(() => import("./PageDialogs").then((module) => module.default));
const PageDialog = pageDialog.Component;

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
    afterFirstRoomFrame(pageDialog.preload);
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
  return <PageDialog key={current.id} request={current} listFolder={services.listFolder} onAnswer={answer} />;
}
