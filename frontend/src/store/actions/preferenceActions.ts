// Preferences and the shown world's surfaces (busy tag "settings"; a few light settings run unguarded).

import { normaliseStoreError } from "../errors";
import type { PreferencesDto, WorldDto } from "../records";
import type { ActionContext } from "./context";
import { protectionNotice, withWorld } from "./worldActions";
import type { PreferenceActions } from "../actionInterfaces";

export function preferenceActions(ctx: ActionContext): PreferenceActions {
  const { get, set, services, notice, cue } = ctx;

  const saved = (send: () => Promise<PreferencesDto>, message: (p: PreferencesDto) => string, sound: boolean) =>
    ctx.guarded("settings", false, async () => {
      const preferences = await send();
      if (sound) cue("success");
      set({ preferences, notice: message(preferences) });
      return true;
    });

  // Light settings the user drags through: no busy marker, so that one change never blocks the next.
  const unguarded = async (send: () => Promise<PreferencesDto>, message: string) => {
    if (get().loading) return false;
    try {
      const preferences = await send();
      set({ preferences, notice: message === "" ? get().notice : notice(message) });
      return true;
    } catch (failure) {
      set({ error: normaliseStoreError(failure) });
      return false;
    }
  };

  const surface = (
    send: (world: { roomId: string; revision: number }) => Promise<WorldDto>,
    message: (world: WorldDto) => string,
  ) => {
    const room = get().room;
    if (!room) return Promise.resolve(false);
    return ctx.guarded("settings", false, async () => {
      const world = await send({ roomId: room.id, revision: room.revision });
      cue("success");
      set({ ...withWorld(ctx, world), notice: message(world) });
      return true;
    });
  };

  return {
    setMasterPassword(currentPassword, newPassword) {
      return saved(
        () => services.client.setMasterPassword({ currentPassword, newPassword }),
        () => notice("The master password was updated securely."),
        true,
      );
    },
    setAppearanceTheme(appearanceTheme) {
      return saved(
        () => services.client.setAppearanceTheme({ appearanceTheme }),
        (p) =>
          notice(
            p.appearanceTheme === "dark"
              ? "The dark interface theme was saved."
              : "The light interface theme was saved.",
          ),
        false,
      );
    },
    setGraphicsPreferences(graphics) {
      const state = get();
      const previous = state.preferences;
      if (state.loading || state.busyId !== null || !previous) return Promise.resolve(false);
      set({
        busyId: "settings",
        error: null,
        notice: "",
        preferences: { ...previous, graphics, graphicsChosen: true },
      });
      return (async () => {
        try {
          const preferences = await services.client.setGraphicsPreferences({ graphics });
          set({ preferences, notice: notice("The graphic rendering settings were applied immediately.") });
          return true;
        } catch (failure) {
          set((current) => ({
            error: normaliseStoreError(failure),
            preferences: current.preferences
              ? { ...current.preferences, graphics: previous.graphics, graphicsChosen: previous.graphicsChosen }
              : previous,
          }));
          return false;
        } finally {
          set({ busyId: null });
        }
      })();
    },
    async fitGraphicsPreferences(graphics, told) {
      const state = get();
      if (state.loading || !state.preferences || state.preferences.graphicsChosen) return false;
      try {
        const preferences = await services.client.fitGraphicsPreferences({ graphics });
        // The user chose meanwhile: their choice stands.
        if (get().preferences?.graphicsChosen) return false;
        set(told ? { preferences, notice: told } : { preferences });
        return true;
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
        return false;
      }
    },
    setWalkSpeed(walkSpeed) {
      return unguarded(() => services.client.setWalkSpeed({ walkSpeed }), "The walking speed was saved.");
    },
    setKeyboardLookSpeed(keyboardLookSpeed) {
      return unguarded(
        () => services.client.setKeyboardLookSpeed({ keyboardLookSpeed }),
        "The keyboard turning speed was saved.",
      );
    },
    setFieldOfView(fieldOfView) {
      return unguarded(() => services.client.setFieldOfView({ fieldOfView }), "");
    },
    setSoundEnabled(soundEnabled) {
      return ctx.guarded("settings", false, async () => {
        const preferences = await services.client.setSoundEnabled({ soundEnabled });
        services.enableSoundCues(preferences.soundEnabled);
        cue(preferences.soundEnabled ? "success" : "interface");
        set({
          preferences,
          notice: notice(preferences.soundEnabled ? "Sound effects are enabled." : "Sound effects are disabled."),
        });
        return true;
      });
    },
    setLightingPreferences(lightingMode, lightBrightness, locationName, latitude, longitude) {
      return saved(
        () =>
          services.client.setLightingPreferences({ lightingMode, lightBrightness, locationName, latitude, longitude }),
        () =>
          notice(
            lightingMode === "astronomical"
              ? "The lighting now follows the current local sun position."
              : "The manual brightness was saved.",
          ),
        true,
      );
    },
    setVideoPlaybackPreferences(pauseVideosOutOfView, pauseVideosOutsideActiveRoom, maxActiveVideos) {
      return saved(
        () =>
          services.client.setVideoPlaybackPreferences({
            pauseVideosOutOfView,
            pauseVideosOutsideActiveRoom,
            maxActiveVideos,
          }),
        () => notice("The wall video playback policy was saved."),
        false,
      );
    },
    setMaxOpenWorkspaceItems(maxOpenItems) {
      return saved(
        () => services.client.setMaxOpenWorkspaceItems({ maxOpenItems }),
        () => notice("The device-local open-item limit was saved."),
        false,
      );
    },
    setCeilingSurface(color, ceilingStyle) {
      return surface(
        (at) => services.client.setCeilingSurface({ ...at, color, ceilingStyle }),
        (w) => notice("The ceiling style and color for {{name}} were saved.", { name: w.name }),
      );
    },
    setFloorSurface(color, floorMaterial) {
      return surface(
        (at) => services.client.setFloorSurface({ ...at, color, floorMaterial }),
        (w) => notice("The floor surface for {{name}} was saved.", { name: w.name }),
      );
    },
    setBoundaryWallColors(northColor, southColor, westColor, eastColor) {
      return surface(
        (at) => services.client.setBoundaryWallColors({ ...at, northColor, southColor, westColor, eastColor }),
        (w) => notice("The inside colors of {{name}}'s boundary walls were saved.", { name: w.name }),
      );
    },
    setWorldPassword(currentPassword, newPassword) {
      return surface(
        (at) => services.client.setWorldPassword({ ...at, currentPassword, newPassword }),
        (w) => protectionNotice(ctx, w),
      );
    },
  };
}
