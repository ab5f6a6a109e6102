// Links in a document hanging in the room open through the core in the default browser; a link the core
// could not open leaves a notice under the document until the next link is tried.

import { useCallback, useState } from "react";

import { useTexts } from "../app/texts";
import { client } from "../client";

export const LINK_FAILED = "Vantarel could not open this http/https link in the default browser.";

export function useDocumentLinks() {
  const { message } = useTexts();
  const [failed, setFailed] = useState(false);
  const openLink = useCallback((url: string) => {
    setFailed(false);
    client.openDocumentLink({ url }).catch(() => setFailed(true));
  }, []);
  const linkNotice = failed ? (
    <p className="vt-reader-error" role="alert">
      {message(LINK_FAILED)}
    </p>
  ) : null;
  return { openLink, linkNotice };
}
