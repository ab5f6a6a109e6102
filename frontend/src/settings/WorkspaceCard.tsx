// The workspace folder: what it is, its state, and synchronising, opening or switching it.

import { useEffect, useState } from "react";
import { useStore } from "zustand";

import { formatClockTime } from "../client/localeFormat";
import type { WorkspaceSyncWaitDto } from "../client/records";
import { useTexts } from "../common/texts";
import { Card, type SettingsCardProps } from "./settingsCard";

const WORKSPACE_STATUS: Record<string, string> = {
  up_to_date: "Up to date",
  publishing_changes: "Publishing changes",
  applying_changes: "Applying changes",
  waiting_for_locally_available_files: "Waiting for locally available files",
  conflict_requires_attention: "Conflict requires attention",
  workspace_metadata_is_invalid: "Workspace metadata is invalid",
};

// A change that is late for a while is one that may never come: a provider delivers within minutes.
export const LONG_WAIT_MILLISECONDS = 10 * 60 * 1000;

// The wait, once it has lasted ten minutes; the time is looked at again each half minute while there is one.
function useLongWait(wait: WorkspaceSyncWaitDto | undefined): WorkspaceSyncWaitDto | undefined {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!wait) return undefined;
    setNow(Date.now());
    const timer = window.setInterval(() => setNow(Date.now()), 30_000);
    return () => window.clearInterval(timer);
  }, [wait]);
  return wait && now - wait.since >= LONG_WAIT_MILLISECONDS ? wait : undefined;
}

export function WorkspaceCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { message, t } = useTexts();
  const longWait = useLongWait(state.workspace?.waitingFor);
  const busy = state.busyId !== null;
  return (
    <Card kicker={message("Local-first workspace")} title={message("Vantarel workspace")}>
      <p>
        {message(
          "Your existing cloud application synchronizes the real files and Vantarel metadata in this folder. Vantarel does not upload files, create an account, or provide cloud storage.",
        )}
      </p>
      <p>
        {message(
          "Keep the workspace locally and offline available. Vantarel does not follow or hydrate cloud placeholders, symbolic links, or other special files.",
        )}
      </p>
      {state.workspace && (
        <dl className="vt-settings-facts">
          <dt>{message("Folder")}</dt>
          <dd>{String(state.workspace.displayName ?? "")}</dd>
          <dt>{message("Provider")}</dt>
          <dd>{message(String(state.workspace.provider ?? ""))}</dd>
          <dt>{message("Workspace ID")}</dt>
          <dd>{state.workspace.workspaceIdShort}</dd>
          <dt>{message("Synchronization status")}</dt>
          <dd>
            {message(WORKSPACE_STATUS[state.workspace.status] ?? state.workspace.status)}
            {longWait && (
              <span className="vt-settings-wait" data-testid="workspace-waiting-for">
                <br />
                {t("workspace.waitingForChange", {
                  device: longWait.deviceName ?? longWait.deviceId.slice(0, 8),
                  time: formatClockTime(new Date(longWait.since)),
                })}
              </span>
            )}
          </dd>
        </dl>
      )}
      <div className="vt-settings-row">
        <button
          type="button"
          disabled={busy || state.workspaceBusy}
          onClick={() => void store.getState().synchronizeWorkspace()}
        >
          {message("Synchronize now")}
        </button>
        <button
          type="button"
          disabled={busy || state.workspaceBusy}
          onClick={() => void store.getState().openWorkspaceFolder()}
        >
          {message("Open workspace folder")}
        </button>
        <button
          type="button"
          disabled={busy || state.workspaceBusy}
          onClick={() => void store.getState().chooseWorkspace("open_existing")}
        >
          {message("Open existing workspace")}
        </button>
        <button
          type="button"
          disabled={busy || state.workspaceBusy}
          onClick={() => void store.getState().chooseWorkspace("create_new")}
        >
          {message("Create new workspace")}
        </button>
      </div>
      <p>
        <small>
          {message(
            "A confirmed workspace switch is saved locally and activated by a controlled Vantarel restart. Files in the old workspace are never moved or removed.",
          )}
        </small>
      </p>
    </Card>
  );
}
