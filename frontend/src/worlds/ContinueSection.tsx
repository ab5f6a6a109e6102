// Other devices' saved sessions of the current world, each of which this device can take over.

import { useState } from "react";

import { useTexts } from "../common/texts";
import type { WorldDto } from "../store/records";
import type { PortableSessionSummary } from "../presence/useDevicePresence";
import { savedAtText } from "./worldFields";

export function ContinueSection({
  sessions,
  worlds,
  busy,
  language,
  onResumeSession,
}: {
  sessions: readonly PortableSessionSummary[];
  worlds: readonly WorldDto[];
  busy: boolean;
  language: string | undefined;
  onResumeSession?(sessionRef: string, worldId: string): Promise<boolean>;
}) {
  const { t } = useTexts();
  const [resuming, setResuming] = useState(false);
  return (
    <section aria-label={t("worldSelector.continueFromAnotherDevice")}>
      <h2>{t("worldSelector.continueFromAnotherDevice")}</h2>
      <p>{t("worldSelector.crossDeviceResumeSafety")}</p>
      <ul className="vt-worlds-list">
        {sessions.map((session) => (
          <li key={session.sessionRef} data-session={session.sessionRef}>
            <div className="vt-worlds-row">
              <span className="vt-worlds-session">
                <strong>{session.deviceName}</strong>
                <small>
                  {t("worldSelector.resumeSessionSummary", {
                    world: worlds.find((w) => w.id === session.worldId)?.name ?? t("common.world"),
                    count: session.itemCount,
                    date: savedAtText(language, session.savedAt),
                  })}
                </small>
                {(session.unavailableItemCount > 0 || session.suspendedItemCount > 0) && (
                  <small>
                    {t("worldSelector.resumeSessionLimitations", {
                      unavailable: session.unavailableItemCount,
                      suspended: session.suspendedItemCount,
                    })}
                  </small>
                )}
              </span>
              <button
                type="button"
                disabled={busy || resuming || !onResumeSession}
                onClick={() => {
                  if (!onResumeSession) return;
                  setResuming(true);
                  void onResumeSession(session.sessionRef, session.worldId).finally(() => setResuming(false));
                }}
              >
                {t("worldSelector.continueSession")}
              </button>
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
