// Actions offered before their code has loaded. The code loads once for the page (every caller shares the
// one load); a store's actions are built from it as soon as it is there, so once loaded an action behaves
// as if it had always been there, and a call before that waits for the load. A failed load is the stored
// error of the call that met it, whose answer is then falsy like a refusal's; the next call tries again.

import { codeOnDemand, type CodeOnDemand } from "../../common/deferredCalls";
import { normaliseStoreError } from "../errors";
import type { ActionContext } from "./context";

type Build<T> = (ctx: ActionContext) => T;
type Action = (...args: unknown[]) => unknown;

/** The loaded code's builder (`loaded`, null until it has loaded) and its one load. */
export type ActionCode<T> = CodeOnDemand<Build<T>>;

export const actionCode = <T>(load: () => Promise<Build<T>>): ActionCode<T> => codeOnDemand(load);

/** The store's actions named in `names`, built from `code` for this store's context. */
export function deferredActions<T extends object>(
  ctx: ActionContext,
  names: Record<keyof T, true>,
  code: ActionCode<T>,
): T {
  let actions: Record<string, Action> | null = null;
  const built = () => {
    if (!actions && code.loaded) actions = code.loaded(ctx) as Record<string, Action>;
    return actions;
  };
  const offered: Record<string, Action> = {};
  for (const name of Object.keys(names)) {
    offered[name] = (...args) => {
      const ready = built();
      if (ready) return ready[name]!(...args);
      return code.load().then(
        () => built()![name]!(...args),
        (failure: unknown) => {
          ctx.set({ error: normaliseStoreError(failure) });
          return undefined;
        },
      );
    };
  }
  return offered as T;
}
