// Open items: the modal list of the world's open workspace items (Ctrl+Tab), most recently used first.

import { useTexts } from "../common/texts";
import { DISPLAY_STATUS_LABEL, listStatus } from "./renderBudget";
import { byRecentUse } from "./switcherOrder";
import type { WorkspaceSessionController, WorkspaceSessionState } from "./WorkspaceSessionController";
import type { WorkspaceItemDto } from "../client/workspaceRecords";
import "./openItems.css";

export interface OpenItemsSwitcherProps {
  state: WorkspaceSessionState;
  controller: WorkspaceSessionController;
  /** Closes an item as the view closes it (a wall video paused, prepared media released, the look given
   *  back once the list is left). */
  onClose(item: WorkspaceItemDto): void;
}

export default function OpenItemsSwitcher({ state, controller, onClose }: OpenItemsSwitcherProps) {
  const { message } = useTexts();
  const rows = byRecentUse([...state.items.values()]);
  return (
    <div className="vt-dialog-backdrop">
      <section className="vt-dialog vt-open-items" role="dialog" aria-modal="true" aria-label={message("Open items")}>
        <header className="vt-open-items-head">
          <div>
            <p className="vt-eyebrow">{message("Workspace session")}</p>
            <h2>{message("Open items")}</h2>
          </div>
          <button type="button" onClick={() => controller.closeSwitcher()}>
            {message("Done")}
          </button>
        </header>
        {rows.length === 0 ? (
          <p>{message("No items are open in this world.")}</p>
        ) : (
          <ul className="vt-open-items-rows">
            {rows.map((item) => {
              const status = listStatus(item, state.focusedItemId, state.renderedItemIds);
              const selected = item.id === state.switcherSelectionId;
              const lifecycle = item.lifecycleStatus;
              return (
                <li
                  key={item.id}
                  className={selected ? "vt-open-item vt-selected" : "vt-open-item"}
                  aria-current={selected || undefined}
                >
                  <button type="button" className="vt-open-item-main" onClick={() => controller.activateItem(item.id)}>
                    <strong>{item.title}</strong>
                    <span>{message(item.itemKind.replace(/_/g, " "))}</span>
                    <span className="vt-open-item-status">{message(DISPLAY_STATUS_LABEL[status])}</span>
                  </button>
                  {lifecycle === "unavailable" && (
                    <button type="button" onClick={() => void controller.retryItem(item.id)}>
                      {message("Retry")}
                    </button>
                  )}
                  {(lifecycle === "minimized" || lifecycle === "suspended") && (
                    <button type="button" onClick={() => controller.resumeItem(item.id)}>
                      {message("Resume")}
                    </button>
                  )}
                  {lifecycle === "open" && (
                    <>
                      <button type="button" onClick={() => controller.minimizeItem(item.id)}>
                        {message("Minimize")}
                      </button>
                      <button type="button" onClick={() => controller.suspendItem(item.id)}>
                        {message("Suspend")}
                      </button>
                    </>
                  )}
                  <button type="button" onClick={() => onClose(item)}>
                    {message("Close")}
                  </button>
                </li>
              );
            })}
          </ul>
        )}
        <p className="vt-open-items-hint">
          {message(
            "Ctrl+Tab moves forward · Ctrl+Shift+Tab moves back · Enter activates · Escape returns to the world",
          )}
        </p>
      </section>
    </div>
  );
}
