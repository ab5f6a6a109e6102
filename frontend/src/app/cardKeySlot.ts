// An open card's own keys beyond its menu's key caps (the managed entry menu's Delete), heard through the
// view's one key listener: the card hands its handler here while it is open, and the view asks it about a
// key that nothing of the view took.

let heard: ((event: KeyboardEvent) => boolean) | null = null;

/** While the card is open its handler hears the keys the view leaves; answers the way to stop. */
export function takeCardKeys(handler: (event: KeyboardEvent) => boolean): () => void {
  heard = handler;
  return () => {
    if (heard === handler) heard = null;
  };
}

/** Whether the open card took the key. */
export function cardKeyTaken(event: KeyboardEvent): boolean {
  return heard?.(event) ?? false;
}
