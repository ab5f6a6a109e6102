// The carry's one key listener: an object carried (or dragged) and a screen being moved each hand it what
// they do with a key while they are under way. It hears the keys on the document in the capture phase,
// after the view's keys on the window (which leave a carry's R and Escape alone) and before the room's.

/** What one carry does with a pressed key: true when it took the key, which then goes no further. */
export type CarryKeyHandler = (event: KeyboardEvent) => boolean;

const handlers = new Set<CarryKeyHandler>();

function onKey(event: KeyboardEvent): void {
  for (const handler of handlers) {
    if (handler(event)) {
      event.stopImmediatePropagation();
      return;
    }
  }
}

/** Hands the carry's keys to `handler` as well; answers the way to stop. */
export function takeCarryKeys(handler: CarryKeyHandler): () => void {
  if (handlers.size === 0) document.addEventListener("keydown", onKey, true);
  handlers.add(handler);
  return () => {
    handlers.delete(handler);
    if (handlers.size === 0) document.removeEventListener("keydown", onKey, true);
  };
}
