// Recovery drafts of an open item's unsaved edits: written 2 s after the last change, and at once when
// the window closes (the close flush waits for it) or a plain browser hides the page.

import { useEffect, useRef } from "react";

import { client } from "../client";
import { registerDraftWriter } from "./unsavedDrafts";

export const RECOVERY_DRAFT_DELAY_MS = 2000;
export const RECOVERY_DRAFT_LIMIT = 1_048_576;

export function useRecoveryDraftWriter({
  dirty,
  edited,
  workspaceItemId,
  editSessionId,
}: {
  dirty: boolean;
  edited: string;
  workspaceItemId: string | null;
  editSessionId: string | null;
}) {
  useEffect(() => {
    if (!dirty || !workspaceItemId || !editSessionId || edited.length > RECOVERY_DRAFT_LIMIT) return;
    const timer = setTimeout(() => {
      void client
        .saveWorkspaceRecoveryDraft({ workspaceItemId, editSessionId, content: edited })
        .catch(() => undefined);
    }, RECOVERY_DRAFT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [dirty, edited, workspaceItemId, editSessionId]);

  const latest = useRef({ dirty, edited, editSessionId });
  latest.current = { dirty, edited, editSessionId };
  useEffect(() => {
    if (!workspaceItemId) return;
    const writeNow = async () => {
      const { dirty: unsaved, edited: text, editSessionId: session } = latest.current;
      if (!unsaved || !session || text.length > RECOVERY_DRAFT_LIMIT) return;
      await client.saveWorkspaceRecoveryDraft({ workspaceItemId, editSessionId: session, content: text });
    };
    const onPageHide = () => void writeNow().catch(() => undefined);
    const unregister = registerDraftWriter(writeNow);
    window.addEventListener("pagehide", onPageHide);
    return () => {
      unregister();
      window.removeEventListener("pagehide", onPageHide);
    };
  }, [workspaceItemId]);
}
