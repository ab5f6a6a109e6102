// While an internet world is entered or shown, it replaces the whole interface: first the transition
// screen, then the viewer (once the global settings it needs are loaded).

import { lazy, Suspense } from "react";
import { useStore } from "zustand";

import { Logo } from "../../common/Logo";
import { useTexts } from "../../common/texts";
import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import type { InternetTransition } from "../useInternetTransition";

const InternetWorldViewer = lazy(() => import("../../internet/InternetWorldViewer"));

export interface InternetScreenProps {
  store: InterfaceStore;
  internet: InternetTransition;
  playCue(cue: SoundCue): void;
}

export function InternetScreen({ store, internet, playCue }: InternetScreenProps) {
  const { message } = useTexts();
  const preferences = useStore(store, (s) => s.preferences);
  if (internet.transitioning) {
    return (
      <main className="vt-screen vt-dark" aria-busy="true" data-internet-origin={internet.origin ?? undefined}>
        <Logo tone="dark" />
        <div className="vt-spinner" aria-hidden="true" />
        <h1>{message("Preparing the internet portal…")}</h1>
        <p>{message("Vantarel is finishing the local room transition before any public world is contacted.")}</p>
      </main>
    );
  }
  if (!preferences) {
    return (
      <main className="vt-screen vt-dark">
        <Logo tone="dark" />
        <p>{message("Preparing global Vantarel settings…")}</p>
      </main>
    );
  }
  const s = store.getState();
  return (
    <Suspense
      fallback={
        <main className="vt-screen vt-dark" aria-busy="true">
          <Logo tone="dark" />
          <p>{message("Loading the internet world viewer…")}</p>
        </main>
      }
    >
      <InternetWorldViewer
        address={internet.address!}
        onExit={internet.exitInternetWorld}
        preferences={preferences}
        playCue={playCue}
        setters={{
          setLanguage: s.setLanguage,
          setAppearanceTheme: s.setAppearanceTheme,
          setWalkSpeed: s.setWalkSpeed,
          setKeyboardLookSpeed: s.setKeyboardLookSpeed,
          setFieldOfView: s.setFieldOfView,
          setSoundEnabled: s.setSoundEnabled,
          setLightingPreferences: s.setLightingPreferences,
        }}
      />
    </Suspense>
  );
}
