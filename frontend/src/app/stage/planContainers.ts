import type { StorageContainerDto } from "../../store/records";

/** The storage containers (organizer boxes and cabinets) a floor plan holds; none without a plan. */
export const containersOf = (plan: { cabinets?: StorageContainerDto[] | null } | null): StorageContainerDto[] =>
  plan?.cabinets ?? [];
