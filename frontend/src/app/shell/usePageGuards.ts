// What the page itself would otherwise do under the room: F5 would reload it and a right click would show
// the browser's context menu. Clicks on the room or on controls sound.

import { useEffect } from "react";

import type { SoundCue } from "../../store/services";

const SOUNDING_TARGETS =
  "canvas, button, input, textarea, select, a, [contenteditable=true], [role=button], [role=menuitem]";

export function usePageGuards(playCue: (cue: SoundCue) => void): void {
  // F5 never reloads the page. Registered before the view's keys, which leave a prevented key alone.
  useEffect(() => {
    const swallow = (event: KeyboardEvent) => {
      if (event.code === "F5" && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) {
        event.preventDefault();
      }
    };
    window.addEventListener("keydown", swallow, true);
    return () => window.removeEventListener("keydown", swallow, true);
  }, []);

  useEffect(() => {
    const suppress = (event: Event) => event.preventDefault();
    const click = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (target?.closest?.(SOUNDING_TARGETS)) playCue("interface");
    };
    document.addEventListener("contextmenu", suppress);
    document.addEventListener("click", click);
    return () => {
      document.removeEventListener("contextmenu", suppress);
      document.removeEventListener("click", click);
    };
  }, [playCue]);
}
