// The rules a teleport checks: the locked door between the player and the target, and the place beyond a
// door walked through. Loaded apart (useTeleports.ts): the room's first frame teleports nobody.

export { blockingLockedDoor } from "../room/lockedDoorSearch";
export { doorWalkTarget, playerSideOfDoor } from "../room/doorWalk";
