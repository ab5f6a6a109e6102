// Preferences and the shown world's surfaces (busy tag "settings"; a few light settings run unguarded).

import { normaliseStoreError } from "../errors";
import type { GraphicsPreferencesDto, PreferencesDto, WorldDto } from "../records";
import type { ActionContext } from "./context";
import { protectionNotice, withWorld } from "./worldActions";

export interface PreferenceActions {
  setMasterPassword(currentPassword: string | null, newPassword: string): Promise<boolean>;
  setAppearanceTheme(appearanceTheme: "light" | "dark"): Promise<boolean>;
  setGraphicsPreferences(graphics: GraphicsPreferencesDto): Promise<boolean>;
  setWalkSpeed(walkSpeed: number): Promise<boolean>;
  setKeyboardLookSpeed(keyboardLookSpeed: number): Promise<boolean>;
  setFieldOfView(fieldOfView: number): Promise<boolean>;
  setSoundEnabled(soundEnabled: boolean): Promise<boolean>;
  setLightingPreferences(lightingMode: string, lightBrightness: number | null, locationName: string | null, latitude: number | null, longitude: number | null): Promise<boolean>;
  setVideoPlaybackPreferences(pauseVideosOutOfView: boolean, pauseVideosOutsideActiveRoom: boolean, maxActiveVideos: number): Promise<boolean>;
  setMaxOpenWorkspaceItems(maxOpenItems: number): Promise<boolean>;
  setCeilingSurface(color: string, ceilingStyle: string): Promise<boolean>;
  setFloorSurface(color: string, floorMaterial: string): Promise<boolean>;
  setBoundaryWallColors(northColor: string, southColor: string, westColor: string, eastColor: string): Promise<boolean>;
  setWorldPassword(currentPassword: string | null, newPassword: string): Promise<boolean>;
}

export function preferenceActions(ctx: ActionContext): PreferenceActions {
  const { get, set, services, notice, cue } = ctx;

  const saved = (command: string, args: Record<string, unknown>, message: (p: PreferencesDto) => string, sound: boolean) =>
    ctx.guarded("settings", false, async () => {
      const preferences = await services.call<PreferencesDto>(command, args);
      if (sound) cue("success");
      set({ preferences, notice: message(preferences) });
      return true;
    });

  // Light settings the user drags through: no busy marker, so that one change never blocks the next.
  const unguarded = async (command: string, args: Record<string, unknown>, message: string) => {
    if (get().loading) return false;
    try {
      const preferences = await services.call<PreferencesDto>(command, args);
      set({ preferences, notice: message === "" ? get().notice : notice(message) });
      return true;
    } catch (failure) {
      set({ error: normaliseStoreError(failure) });
      return false;
    }
  };

  const surface = (command: string, args: Record<string, unknown>, message: (world: WorldDto) => string) => {
    const room = get().room;
    if (!room) return Promise.resolve(false);
    return ctx.guarded("settings", false, async () => {
      const world = await services.call<WorldDto>(command, { roomId: room.id, ...args, revision: room.revision });
      cue("success");
      set({ ...withWorld(ctx, world), notice: message(world) });
      return true;
    });
  };

  return {
    setMasterPassword(currentPassword, newPassword) {
      return saved("set_master_password", { currentPassword, newPassword }, () => notice("The master password was updated securely."), true);
    },
    setAppearanceTheme(appearanceTheme) {
      return saved(
        "set_appearance_theme",
        { appearanceTheme },
        (p) => notice(p.appearanceTheme === "dark" ? "The dark interface theme was saved." : "The light interface theme was saved."),
        false,
      );
    },
    setGraphicsPreferences(graphics) {
      const state = get();
      const previous = state.preferences;
      if (state.loading || state.busyId !== null || !previous) return Promise.resolve(false);
      set({ busyId: "settings", error: null, notice: "", preferences: { ...previous, graphics } });
      return (async () => {
        try {
          const preferences = await services.call<PreferencesDto>("set_graphics_preferences", { graphics });
          set({ preferences, notice: notice("The graphic rendering settings were applied immediately.") });
          return true;
        } catch (failure) {
          set((current) => ({
            error: normaliseStoreError(failure),
            preferences: current.preferences ? { ...current.preferences, graphics: previous.graphics } : previous,
          }));
          return false;
        } finally {
          set({ busyId: null });
        }
      })();
    },
    setWalkSpeed(walkSpeed) {
      return unguarded("set_walk_speed", { walkSpeed }, "The walking speed was saved.");
    },
    setKeyboardLookSpeed(keyboardLookSpeed) {
      return unguarded("set_keyboard_look_speed", { keyboardLookSpeed }, "The keyboard turning speed was saved.");
    },
    setFieldOfView(fieldOfView) {
      return unguarded("set_field_of_view", { fieldOfView }, "");
    },
    setSoundEnabled(soundEnabled) {
      return ctx.guarded("settings", false, async () => {
        const preferences = await services.call<PreferencesDto>("set_sound_enabled", { soundEnabled });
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
        "set_lighting_preferences",
        { lightingMode, lightBrightness, locationName, latitude, longitude },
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
        "set_video_playback_preferences",
        { pauseVideosOutOfView, pauseVideosOutsideActiveRoom, maxActiveVideos },
        () => notice("The wall video playback policy was saved."),
        false,
      );
    },
    setMaxOpenWorkspaceItems(maxOpenItems) {
      return saved("set_max_open_workspace_items", { maxOpenItems }, () => notice("The device-local open-item limit was saved."), false);
    },
    setCeilingSurface(color, ceilingStyle) {
      return surface("set_ceiling_surface", { color, ceilingStyle }, (w) =>
        notice("The ceiling style and color for {{name}} were saved.", { name: w.name }),
      );
    },
    setFloorSurface(color, floorMaterial) {
      return surface("set_floor_surface", { color, floorMaterial }, (w) => notice("The floor surface for {{name}} was saved.", { name: w.name }));
    },
    setBoundaryWallColors(northColor, southColor, westColor, eastColor) {
      return surface("set_boundary_wall_colors", { northColor, southColor, westColor, eastColor }, (w) =>
        notice("The inside colors of {{name}}'s boundary walls were saved.", { name: w.name }),
      );
    },
    setWorldPassword(currentPassword, newPassword) {
      return surface("set_world_password", { currentPassword, newPassword }, (w) => protectionNotice(ctx, w));
    },
  };
}
