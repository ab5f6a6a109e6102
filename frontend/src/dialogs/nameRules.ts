// The limits of world passwords and of names, shared by the password prompt on the start screen and the
// room's cards and dialogs.

export const MIN_WORLD_PASSWORD = 8;
export const MAX_MANAGED_NAME = 240;
export const MAX_BOX_NAME = 80;

/**
 * The text saying why a name is too long to send, or null: a real item name is at most 240 UTF-8 bytes,
 * a name in Vantarel at most 80 characters (both after trimming, as the core counts them).
 */
export function nameTooLong(name: string, managed: boolean): string | null {
  const trimmed = name.trim();
  if (managed) {
    return new TextEncoder().encode(trimmed).length > MAX_MANAGED_NAME
      ? "A real name can hold at most 240 characters; accented letters and symbols count as more than one."
      : null;
  }
  return [...trimmed].length > MAX_BOX_NAME ? "A name must contain between 1 and 80 visible characters." : null;
}
