// A component whose code loads on demand: it draws nothing until its code is there, then draws at once,
// and once loaded it renders as a component imported with the page would. Unlike a lazy component behind a
// Suspense boundary it never suspends, so a component loaded ahead of its first use (`preload`) appears in
// the same render as whatever asked for it, and its mount effects (a focus, a measurement) run in order
// with the rest of that render's. A failed load reaches the error boundary above it, as a failed lazy
// component's does.

import { useEffect, useSyncExternalStore, type ComponentType } from "react";

export interface OnDemand<P extends object> {
  Component: ComponentType<P>;
  /** Starts the load without drawing anything (a failure shows where the component is next drawn). */
  preload(): void;
}

export function onDemand<P extends object>(load: () => Promise<ComponentType<P>>): OnDemand<P> {
  let loaded: ComponentType<P> | null = null;
  let failure: unknown = null;
  let loading: Promise<void> | null = null;
  const watchers = new Set<() => void>();
  const changed = () => {
    for (const watcher of Array.from(watchers)) watcher();
  };
  const start = () =>
    (loading ??= load().then(
      (component) => {
        loaded = component;
        changed();
      },
      (error: unknown) => {
        failure = error ?? new Error("The component's code could not be loaded.");
        changed();
      },
    ));
  const subscribe = (watcher: () => void) => {
    watchers.add(watcher);
    return () => void watchers.delete(watcher);
  };

  function Component(props: P) {
    const Loaded = useSyncExternalStore(subscribe, () => loaded);
    const failed = useSyncExternalStore(subscribe, () => failure);
    useEffect(() => void start(), []);
    if (failed) throw failed;
    return Loaded ? <Loaded {...props} /> : null;
  }
  return { Component, preload: () => void start() };
}
