// A scope's one key listener: the same function hears the scope's key presses and their releases.

/** Listens to key presses and releases on the target; answers the function that stops listening. */
export function listenToKeys(
  target: EventTarget,
  listener: (event: KeyboardEvent) => void,
  options: { capture?: boolean } = {},
): () => void {
  const heard = listener as EventListener;
  const capture = options.capture ?? false;
  target.addEventListener("keydown", heard, capture);
  target.addEventListener("keyup", heard, capture);
  return () => {
    target.removeEventListener("keydown", heard, capture);
    target.removeEventListener("keyup", heard, capture);
  };
}
