// The viewer's screens before a world stands (validating it, or blocked), and the notes over a shown one:
// a linked world being validated, and the last error or notice.

import { Logo } from "../common/Logo";
import { say } from "../common/say";
import { useTexts } from "../common/texts";
import type { ViewerState } from "./viewerController";

export function ValidatingScreen({ cancelling, onCancel }: { cancelling: boolean; onCancel(): void }) {
  const { t } = useTexts();
  return (
    <main className="vt-screen vt-dark vt-internet-validating" aria-busy="true">
      <Logo tone="dark" />
      <div className="vt-spinner" aria-hidden="true" />
      <h1>{t("internetWorldViewer.validatingPublicWorld")}</h1>
      <p>{t("internetWorldViewer.httpsNetworkDestinationPackageStructurePathsLimitsAnd")}</p>
      <button type="button" disabled={cancelling} onClick={onCancel}>
        {cancelling ? t("internetWorldViewer.cancelling") : t("internetWorldViewer.cancelAndReturn")}
      </button>
    </main>
  );
}

export function BlockedScreen({ error, onReturn }: { error: ViewerState["error"]; onReturn(): void }) {
  const { t, message } = useTexts();
  return (
    <main className="vt-screen vt-dark vt-internet-blocked" role="alert">
      <Logo tone="dark" />
      <h1>{t("internetWorldViewer.worldBlocked")}</h1>
      <p>
        {error?.message ? message(error.message) : t("internetWorldViewer.vantarelCouldNotLoadThisPublicInternetWorld")}
      </p>
      <button type="button" className="vt-primary" onClick={onReturn}>
        {t("internetWorldViewer.returnToTheLocalWorld")}
      </button>
    </main>
  );
}

export function LinkedWorldLoading({ cancelling, onCancel }: { cancelling: boolean; onCancel(): void }) {
  const { t } = useTexts();
  return (
    <div className="vt-internet-linked" aria-busy="true" role="status">
      <div className="vt-spinner" aria-hidden="true" />
      <p>
        {cancelling ? t("internetWorldViewer.cancellingLinkedWorld") : t("internetWorldViewer.validatingLinkedWorld")}
      </p>
      <button type="button" disabled={cancelling} onClick={onCancel}>
        {cancelling ? t("internetWorldViewer.cancelling") : t("internetWorldViewer.cancelTransition")}
      </button>
    </div>
  );
}

/** The last error, to dismiss; without one, the last notice. */
export function ViewerMessage({
  error,
  notice,
  onDismiss,
}: Pick<ViewerState, "error" | "notice"> & { onDismiss(): void }) {
  const { t, message } = useTexts();
  if (error)
    return (
      <div className="vt-internet-alert" role="alert">
        <p>{message(error.message)}</p>
        <button type="button" onClick={onDismiss}>
          {t("internetWorldViewer.dismiss")}
        </button>
      </div>
    );
  return (
    notice && (
      <p className="vt-internet-notice" role="status" aria-live="polite">
        {say(notice.text, notice.values)}
      </p>
    )
  );
}
