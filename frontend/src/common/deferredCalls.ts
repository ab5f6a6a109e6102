// Functions offered before their code has loaded, for what the room's first frame neither draws nor runs
// (the commands behind keys and menus, the program portal): the code loads once for the page, on its
// first call or once that frame is on the screen, and every caller shares the one load. A call before the
// code is there waits for it and runs once it is, in the order the calls came; once loaded a call runs at
// once, answering as if the code had always been there. A failed load is handed to the caller's `failed`
// (the call then answers undefined) and the next call loads again.

import { useMemo, useRef } from "react";

export interface CodeOnDemand<M> {
  /** The loaded code, or null until it has loaded. */
  readonly loaded: M | null;
  load(): Promise<M>;
}

export function codeOnDemand<M>(load: () => Promise<M>): CodeOnDemand<M> {
  let loaded: M | null = null;
  let loading: Promise<M> | null = null;
  return {
    get loaded() {
      return loaded;
    },
    load: () =>
      (loading ??= load().then(
        (code) => (loaded = code),
        (failure: unknown) => {
          loading = null;
          throw failure;
        },
      )),
  };
}

type Call = (...args: unknown[]) => unknown;

/** Forwarders for `names`, each calling the function of that name among those `build` makes from the
 *  loaded code and the caller's latest `options()`. */
export function deferredCalls<M, O, T extends object>(
  code: CodeOnDemand<M>,
  names: Record<keyof T, true>,
  build: (code: M, options: O) => T,
  options: () => O,
  failed: (failure: unknown) => void,
): T {
  const call = (name: string, args: unknown[]) => (built: M) =>
    (build(built, options()) as Record<string, Call>)[name]!(...args);
  const offered: Record<string, Call> = {};
  for (const name of Object.keys(names)) {
    offered[name] = (...args) => {
      const ready = code.loaded;
      if (ready) return call(name, args)(ready);
      return code.load().then(call(name, args), (failure: unknown) => {
        failed(failure);
        return undefined;
      });
    };
  }
  return offered as T;
}

/** The view's forwarders: stable for the component's life, always calling with its latest options. */
export function useDeferredCalls<M, O, T extends object>(
  code: CodeOnDemand<M>,
  names: Record<keyof T, true>,
  build: (code: M, options: O) => T,
  options: O,
  failed: (failure: unknown) => void,
): T {
  const latest = useRef({ options, failed });
  latest.current = { options, failed };
  return useMemo(
    () =>
      deferredCalls(
        code,
        names,
        build,
        () => latest.current.options,
        (failure) => latest.current.failed(failure),
      ),
    [code, names, build],
  );
}
