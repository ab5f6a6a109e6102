// The settings page's first card: the build and the workspace this installation uses.

import { useStore } from "zustand";

import { formatLongDate } from "../client/localeFormat";
import { useTexts } from "../common/texts";
import { Card, type SettingsCardProps } from "./settingsCard";

export function AboutCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { message } = useTexts();
  return (
    <Card
      kicker={message("Application")}
      title={message("About Vantarel")}
      intro={message("Build and local workspace information for this Vantarel installation.")}
    >
      <dl className="vt-settings-facts">
        <dt>{message("Build version")}</dt>
        <dd>{state.appVersion ?? message("Not available")}</dd>
        <dt>{message("Version date")}</dt>
        <dd>
          {state.appVersionDate
            ? formatLongDate(new Date(`${state.appVersionDate}T12:00:00`))
            : message("Not available")}
        </dd>
        <dt>{message("Current Vantarel workspace")}</dt>
        <dd>
          {state.workspace?.displayName ? (
            <>
              {String(state.workspace.displayName)}
              <br />
              <small>{message(String(state.workspace.provider ?? ""))}</small>
            </>
          ) : (
            message("Not available")
          )}
        </dd>
        <dt>{message("Storage model")}</dt>
        <dd>
          {message("Local-first on this device")}
          <br />
          <small>{message("No Vantarel account or cloud backend.")}</small>
        </dd>
      </dl>
    </Card>
  );
}
