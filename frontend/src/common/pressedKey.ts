// A pressed key's code and modifiers, and whether another handler already took it: what every key rule
// of the interface reads (the view's and the cards' keys, a document reader's).

export interface PressedKey {
  code: string;
  ctrl: boolean;
  meta: boolean;
  alt: boolean;
  shift: boolean;
  repeat: boolean;
  /** Another handler already took the key. */
  handled: boolean;
}

/** The fields of a DOM or React keyboard event that a pressed key is read from. */
export interface KeyEventFields {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  repeat: boolean;
  defaultPrevented: boolean;
}

export function pressedKeyOf(event: KeyEventFields): PressedKey {
  return {
    code: event.code,
    ctrl: event.ctrlKey,
    meta: event.metaKey,
    alt: event.altKey,
    shift: event.shiftKey,
    repeat: event.repeat,
    handled: event.defaultPrevented,
  };
}
