// One value that changes often, kept apart from a component's state: only the components that read it draw
// again when it changes, not every component under the one that holds it.

import { useSyncExternalStore } from "react";

export interface ValueSource<T> {
  get(): T;
  /** Tells the readers only when the value is another. */
  set(next: T): void;
  subscribe(listener: () => void): () => void;
}

export function valueSource<T>(initial: T): ValueSource<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set: (next) => {
      if (Object.is(next, value)) return;
      value = next;
      for (const listener of listeners) listener();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

export function useSourceValue<T>(source: ValueSource<T>): T {
  return useSyncExternalStore(source.subscribe, source.get);
}
