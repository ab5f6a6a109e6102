// Notices fade on their own: the store's after NOTICE_DURATION_MS, the view's own a little later, but for
// a failure's, which stays. Every change to an error record plays the error cue once.

import { useEffect, type Dispatch } from "react";
import { useStore } from "zustand";

import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import type { ViewAction } from "../../store/viewState";

export const NOTICE_DURATION_MS = 3500;
export const LOCAL_NOTICE_DURATION_MS = 4200;

export function useStoreNoticeTimers(store: InterfaceStore, playCue: (cue: SoundCue) => void): void {
  const error = useStore(store, (s) => s.error);
  const notice = useStore(store, (s) => s.notice);
  useEffect(() => {
    if (error) playCue("error");
  }, [error, playCue]);

  useEffect(() => {
    if (!notice) return;
    const timer = window.setTimeout(() => store.getState().clearNotice(), NOTICE_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [notice, store]);
}

/** A failure's notice has no timer: it stays until it is closed or the next notice replaces it. */
export function useLocalNoticeTimer(localNotice: string, failure: boolean, dispatch: Dispatch<ViewAction>): void {
  useEffect(() => {
    if (!localNotice || failure) return;
    const timer = window.setTimeout(() => dispatch({ type: "localNotice", text: "" }), LOCAL_NOTICE_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [localNotice, failure, dispatch]);
}
