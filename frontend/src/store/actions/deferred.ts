// Actions offered before their code has loaded. The code loads once for the page (every caller shares the
// one load); a store's actions are built from it as soon as it is there, so once loaded an action behaves
// as if it had always been there, and a call before that waits for the load. A failed load is the stored
// error of the call that met it, whose answer is then falsy like a refusal's; the next call tries again.

import { codeOnDemand, deferredCalls, type CodeOnDemand } from "../../common/deferredCalls";
import { normaliseStoreError } from "../errors";
import type { ActionContext } from "./context";

type Build<T> = (ctx: ActionContext) => T;

/** The loaded code's builder (`loaded`, null until it has loaded) and its one load. */
export type ActionCode<T> = CodeOnDemand<Build<T>>;

export const actionCode = <T>(load: () => Promise<Build<T>>): ActionCode<T> => codeOnDemand(load);

/** The store's actions named in `names`, built once from `code` for this store's context. */
export function deferredActions<T extends object>(
  ctx: ActionContext,
  names: Record<keyof T, true>,
  code: ActionCode<T>,
): T {
  let actions: T | null = null;
  return deferredCalls(
    code,
    names,
    (build) => (actions ??= build(ctx)),
    () => ctx,
    (failure) => ctx.set({ error: normaliseStoreError(failure) }),
  );
}
