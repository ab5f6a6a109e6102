import { shownName } from "../client/shownNames";
import type { CommandError } from "../store/records";
import { useTexts } from "../common/texts";

export interface NoticeAreaProps {
  backupWarning: string | null;
  publicationFailure: string | null;
  error: CommandError | null;
  notice: string;
  /** The notice tells of a failure: it is announced at once and stays until closed. */
  noticeFailure?: boolean;
  onClearError(): void;
  onClearNotice?(): void;
  /** A file no program opened: its text, "Show in the file manager" and Close. */
  offer?: { text: string; onAction(): void; onClose(): void } | null;
}

// The polite live region at the bottom right: the backup warning and the failure the background
// publication keeps meeting (both stay while they hold), then the error (with Close), else the last
// notice. Every text goes through the message translation, and the names in it show every
// character they hold.
export function NoticeArea({
  backupWarning,
  publicationFailure,
  error,
  notice,
  noticeFailure = false,
  onClearError,
  onClearNotice,
  offer,
}: NoticeAreaProps) {
  const { t, message } = useTexts();
  return (
    <div className="vt-notices" aria-live="polite">
      {backupWarning && <p className="vt-notice vt-warning">{shownName(message(backupWarning))}</p>}
      {publicationFailure && (
        <p className="vt-notice vt-warning vt-publication-failure">{shownName(message(publicationFailure))}</p>
      )}
      {error ? (
        <p className="vt-notice vt-error" role="alert">
          <span>{shownName(message(error.message))}</span>
          <button type="button" onClick={onClearError}>
            {t("app.close")}
          </button>
        </p>
      ) : offer ? (
        <p className="vt-notice vt-error vt-notice-offer" role="alert">
          <span>{shownName(message(offer.text))}</span>
          <button type="button" onClick={offer.onAction}>
            {t("app.showInTheFileManager")}
          </button>
          <button type="button" onClick={offer.onClose}>
            {t("app.close")}
          </button>
        </p>
      ) : noticeFailure ? (
        <p className="vt-notice vt-error" role="alert">
          <span>{shownName(message(notice))}</span>
          <button type="button" onClick={onClearNotice}>
            {t("app.close")}
          </button>
        </p>
      ) : (
        notice && <p className="vt-notice">{shownName(message(notice))}</p>
      )}
    </div>
  );
}
