// The world selector's form rules: what may be sent, decided before anything is sent.

export const WORLD_SIZE_MIN = 10;
export const WORLD_SIZE_MAX = 200;
export const WORLD_NAME_MAX = 80;
export const PASSWORD_MIN = 8;
export const PASSWORD_MAX = 128;

/** A typed size as whole metres from 10 to 200, or null when it breaks that rule. */
export function worldSize(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return value >= WORLD_SIZE_MIN && value <= WORLD_SIZE_MAX ? value : null;
}

/** The core's own texts for a refused name or size: the form says the same before anything is sent. */
export const WORLD_NAME_RULE = "Give the world a name containing between 1 and 80 visible characters.";
export const WORLD_SIZE_RULE = "Choose a world width and depth between 10 and 200 metres.";

/** Which rule the new-world form breaks: a name of 1 to 80 characters after trimming, sizes from 10 to 200. */
export function newWorldProblem(name: string, width: string, depth: string): "name" | "size" | null {
  const length = [...name.trim()].length;
  if (length < 1 || length > WORLD_NAME_MAX) return "name";
  return worldSize(width) === null || worldSize(depth) === null ? "size" : null;
}

export function canCreateWorld(name: string, width: string, depth: string): boolean {
  return newWorldProblem(name, width, depth) === null;
}

/** The delete confirmation holds only for the exact name, case and spaces included. */
export function deleteConfirmed(typed: string, name: string): boolean {
  return typed === name;
}

export function canDeleteWorld(
  worldCount: number,
  typed: string,
  world: { name: string; passwordProtected: boolean },
  password: string,
): boolean {
  return worldCount > 1 && deleteConfirmed(typed, world.name) && (!world.passwordProtected || password !== "");
}

export function passwordLengthValid(password: string): boolean {
  const length = [...password].length;
  return length >= PASSWORD_MIN && length <= PASSWORD_MAX;
}

/** Whether the security panel's main button is enabled. */
export function canSetPassword(protectedWorld: boolean, current: string, next: string): boolean {
  return passwordLengthValid(next) && (!protectedWorld || current !== "");
}

export function copyNameFor(name: string): string {
  return `${name} copy`;
}

export function recoveryNameFor(sourceName: string): string {
  return `${sourceName} recovery`;
}
