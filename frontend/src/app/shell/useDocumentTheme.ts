import { useEffect } from "react";
import { useStore } from "zustand";

import type { InterfaceStore } from "../../store/interfaceState";

/** The stored theme applies to the whole document, editors included. */
export function useDocumentTheme(store: InterfaceStore): void {
  const theme = useStore(store, (s) => s.preferences?.appearanceTheme ?? "light");
  useEffect(() => {
    document.documentElement.dataset.theme = theme;
    document.documentElement.style.colorScheme = theme;
  }, [theme]);
}
