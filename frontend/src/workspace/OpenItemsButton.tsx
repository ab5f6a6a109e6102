// The status bar's count of open items; it opens the list.

import { useTexts } from "../common/texts";
import { say } from "../common/say";
import "./workspace.css";

export function OpenItemsButton({ count, onOpen }: { count: number; onOpen(): void }) {
  useTexts();
  return (
    <button type="button" className="vt-open-items-button" onClick={onOpen}>
      {say("workspaceSession.openItemsCount", { count })}
    </button>
  );
}
