import { useReducer, useRef } from "react";

import { initialManagedEntryState, managedEntryReducer } from "../managedEntryState";

/** The managed-entry card and the entry selection of the opened managed folder; the ref holds the latest
 *  state for handlers that run between renders. */
export function useManagedEntryCard() {
  const [managed, managedDispatch] = useReducer(managedEntryReducer, initialManagedEntryState);
  const managedRef = useRef(managed);
  managedRef.current = managed;
  return { managed, managedDispatch, managedRef };
}
