// Stands in for an item that cannot or should not render: nothing while minimised, the unavailable and
// suspended notes with their actions, else the item's own view.

import type { ReactNode } from "react";

import { useTexts } from "../common/texts";
import type { WorkspaceItemDto } from "../client/workspaceRecords";
import "./screens.css";

export interface WorkspaceItemPlaceholderProps {
  item: WorkspaceItemDto;
  onRetry(): void;
  onClose(): void;
  children: ReactNode;
}

export function WorkspaceItemPlaceholder({ item, onRetry, onClose, children }: WorkspaceItemPlaceholderProps) {
  const { message } = useTexts();
  if (item.lifecycleStatus === "minimized") return null;
  if (item.lifecycleStatus === "unavailable" || item.lifecycleStatus === "suspended") {
    const unavailable = item.lifecycleStatus === "unavailable";
    return (
      <div className="vt-item-placeholder" role="status">
        <p>
          {message(
            unavailable
              ? "The source is temporarily unavailable. Retry when it is accessible again, or close this item."
              : "This item is still open. Its heavy renderer is suspended to save resources.",
          )}
        </p>
        <strong>{item.title}</strong>
        <div className="vt-actions">
          {unavailable && (
            <button type="button" onClick={onRetry}>
              {message("Retry")}
            </button>
          )}
          <button type="button" onClick={onClose}>
            {message("Close")}
          </button>
        </div>
      </div>
    );
  }
  return <>{children}</>;
}
