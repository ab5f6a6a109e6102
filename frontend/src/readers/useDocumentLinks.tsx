// Links in a document hanging in the room, and the document handed to its default program, open through
// the core; what the core could not open leaves a notice under the document until the next try.

import { useCallback, useState } from "react";

import { useTexts } from "../common/texts";
import { client, isCommandError } from "../client";

export const LINK_FAILED = "Vantarel could not open this http/https link in the default browser.";
const LAUNCH_FAILED = "The operating system could not launch this shortcut.";

export function useDocumentLinks() {
  const { message } = useTexts();
  const [failure, setFailure] = useState<string | null>(null);
  const openLink = useCallback((url: string) => {
    setFailure(null);
    client.openDocumentLink({ url }).catch(() => setFailure(LINK_FAILED));
  }, []);
  /** The poster's own target with the desktop's program; a refusal shows the core's reason. */
  const openPoster = useCallback((posterId: string) => {
    setFailure(null);
    client
      .launchWallPoster({ id: posterId })
      .catch((failed) => setFailure(isCommandError(failed) && failed.message ? failed.message : LAUNCH_FAILED));
  }, []);
  const linkNotice = failure ? (
    <p className="vt-reader-error" role="alert">
      {message(failure)}
    </p>
  ) : null;
  return { openLink, openPoster, linkNotice };
}
