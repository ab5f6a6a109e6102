// Short synthesised cues played beside the interface's notices; no sound files ship with the interface.

import { whenIdle as pageIdle } from "./whenIdle";
import { report } from "./diagnostics";

interface Tone {
  wave: OscillatorType;
  from: number;
  to?: number;
  seconds: number;
  gain: number;
  delay?: number;
}

export const SOUND_CUES = {
  boxClose: [
    { wave: "triangle", from: 210, to: 120, seconds: 0.11, gain: 0.055 },
    { wave: "square", from: 105, seconds: 0.09, gain: 0.045, delay: 0.08 },
  ],
  boxCreate: [
    { wave: "triangle", from: 170, to: 260, seconds: 0.09, gain: 0.045 },
    { wave: "sine", from: 330, to: 520, seconds: 0.13, gain: 0.05, delay: 0.08 },
  ],
  boxMove: [
    { wave: "triangle", from: 195, to: 145, seconds: 0.09, gain: 0.045 },
    { wave: "square", from: 130, seconds: 0.08, gain: 0.038, delay: 0.07 },
  ],
  boxOpen: [
    { wave: "triangle", from: 125, to: 285, seconds: 0.16, gain: 0.055 },
    { wave: "sine", from: 420, seconds: 0.12, gain: 0.036, delay: 0.11 },
  ],
  build: [
    { wave: "square", from: 245, seconds: 0.08, gain: 0.04 },
    { wave: "triangle", from: 365, seconds: 0.11, gain: 0.04, delay: 0.07 },
  ],
  collision: [{ wave: "square", from: 105, to: 62, seconds: 0.09, gain: 0.065 }],
  delete: [{ wave: "sawtooth", from: 260, to: 95, seconds: 0.15, gain: 0.045 }],
  doorClose: [{ wave: "triangle", from: 145, to: 82, seconds: 0.12, gain: 0.05 }],
  doorOpen: [{ wave: "triangle", from: 115, to: 225, seconds: 0.17, gain: 0.05 }],
  error: [
    { wave: "square", from: 155, seconds: 0.1, gain: 0.045 },
    { wave: "square", from: 112, seconds: 0.13, gain: 0.05, delay: 0.12 },
  ],
  fileOpen: [
    { wave: "sine", from: 480, seconds: 0.08, gain: 0.035 },
    { wave: "sine", from: 640, seconds: 0.1, gain: 0.035, delay: 0.07 },
  ],
  folderOpen: [{ wave: "triangle", from: 230, to: 360, seconds: 0.12, gain: 0.042 }],
  interface: [{ wave: "sine", from: 430, to: 360, seconds: 0.045, gain: 0.018 }],
  success: [
    { wave: "sine", from: 390, seconds: 0.08, gain: 0.035 },
    { wave: "sine", from: 585, seconds: 0.12, gain: 0.038, delay: 0.07 },
  ],
  teleport: [
    { wave: "sine", from: 190, to: 690, seconds: 0.2, gain: 0.045 },
    { wave: "triangle", from: 330, to: 930, seconds: 0.16, gain: 0.025, delay: 0.09 },
  ],
  zoom: [{ wave: "sine", from: 390, to: 470, seconds: 0.045, gain: 0.014 }],
} as const satisfies Record<string, readonly Tone[]>;

export type SoundCue = keyof typeof SOUND_CUES;

/** Cues that repeat quickly (a wall scraped, the wheel turned) sound at most this often. */
const MIN_INTERVAL_MS: Partial<Record<SoundCue, number>> = { collision: 180, interface: 35, zoom: 70 };

type AudioContextFactory = () => AudioContext | null;
type IdleScheduler = (task: () => void) => void;

function platformAudioContext(): AudioContext | null {
  if (typeof window === "undefined") return null;
  const Constructor =
    window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  return Constructor ? new Constructor() : null;
}

// A running context renders silence between cues, a steady part of a core in the web engine's audio thread
// and its output for as long as the page stays open (on a software renderer, frames lost). It runs only
// while cues sound: once this long has passed after the last tone ends, it is suspended, and the next cue
// resumes it.
export const SUSPEND_AFTER_QUIET_MS = 1000;

let enabled = false;
let quietTimer: ReturnType<typeof setTimeout> | null = null;
const lastPlayed = new Map<SoundCue, number>();
let context: AudioContext | null = null;
let preparing = false;
let createContext: AudioContextFactory = platformAudioContext;
let whenIdle: IdleScheduler = pageIdle;
let now: () => number = () => (typeof performance !== "undefined" ? performance.now() : Date.now());

export function enableSoundCues(flag: boolean): void {
  enabled = flag;
  if (!flag) lastPlayed.clear();
  else prepareOutputWhenIdle();
}

// The web engine sets most of its audio output up when the first context is made (WebKitGTK: a GStreamer
// pipeline, 30-50 ms of the page's thread). Made by the first cue, that is inside the first click, it held
// up what the click started (the answer to "Open world" waited behind it); made while the page is idle, the
// click pays only for starting it. A context made before any gesture starts suspended; the first cue
// resumes it.
function prepareOutputWhenIdle(): void {
  if (context || preparing) return;
  preparing = true;
  whenIdle(() => {
    preparing = false;
    const ctx = enabled ? audioContext() : null;
    // Where the engine lets a context start without a gesture, it would run from here on.
    if (ctx) suspendWhenQuiet(ctx, 0);
  });
}

function suspendWhenQuiet(ctx: AudioContext, soundingMs: number): void {
  if (quietTimer !== null) clearTimeout(quietTimer);
  quietTimer = setTimeout(() => {
    quietTimer = null;
    if (ctx.state !== "running") return;
    try {
      ctx.suspend().catch((error: unknown) => report("frontend.audio", "suspend_audio_context", error));
    } catch (error) {
      report("frontend.audio", "suspend_audio_context", error);
    }
  }, soundingMs + SUSPEND_AFTER_QUIET_MS);
}

function audioContext(): AudioContext | null {
  if (context) return context;
  try {
    context = createContext();
  } catch (error) {
    report("frontend.audio", "create_audio_context", error);
    return null;
  }
  return context;
}

// A cue starts this soon after it is asked for, and each tone's oscillator stops this long after its end.
const START_DELAY_S = 0.006;
const STOP_AFTER_S = 0.02;

function schedule(ctx: AudioContext, tone: Tone, base: number): void {
  const start = base + (tone.delay ?? 0);
  const end = start + tone.seconds;
  const oscillator = ctx.createOscillator();
  const gain = ctx.createGain();
  oscillator.type = tone.wave;
  oscillator.frequency.setValueAtTime(tone.from, start);
  if (tone.to !== undefined) oscillator.frequency.exponentialRampToValueAtTime(tone.to, end);
  gain.gain.setValueAtTime(0.0001, start);
  gain.gain.exponentialRampToValueAtTime(Math.max(0.0002, tone.gain), start + Math.min(0.012, tone.seconds / 3));
  gain.gain.exponentialRampToValueAtTime(0.0001, end);
  oscillator.connect(gain);
  gain.connect(ctx.destination);
  oscillator.start(start);
  oscillator.stop(end + STOP_AFTER_S);
}

/** Plays a cue now while sound is on; a missing or failing audio output only skips the cue. */
export function playCue(cue: SoundCue): void {
  if (!enabled) return;
  const time = now();
  const previous = lastPlayed.get(cue);
  if (previous !== undefined && time - previous < (MIN_INTERVAL_MS[cue] ?? 0)) return;
  lastPlayed.set(cue, time);
  const ctx = audioContext();
  if (!ctx) return;
  if (ctx.state === "suspended") {
    try {
      ctx.resume().catch((error: unknown) => report("frontend.audio", "resume_audio_context", error));
    } catch (error) {
      report("frontend.audio", "resume_audio_context", error);
    }
  }
  const tones = SOUND_CUES[cue] as readonly Tone[];
  try {
    const base = ctx.currentTime + START_DELAY_S;
    for (const tone of tones) schedule(ctx, tone, base);
  } catch {
    // The output went away between cues; the action goes on without sound.
  }
  const sounding = START_DELAY_S + Math.max(...tones.map((tone) => (tone.delay ?? 0) + tone.seconds)) + STOP_AFTER_S;
  suspendWhenQuiet(ctx, sounding * 1000);
}

/** Tests only: a stand-in audio output and clock, and a fresh state. */
export function resetSoundCuesForTests(
  options: { createContext?: AudioContextFactory; now?: () => number; whenIdle?: IdleScheduler } = {},
): void {
  enabled = false;
  lastPlayed.clear();
  context = null;
  preparing = false;
  if (quietTimer !== null) clearTimeout(quietTimer);
  quietTimer = null;
  createContext = options.createContext ?? platformAudioContext;
  whenIdle = options.whenIdle ?? pageIdle;
  now = options.now ?? (() => performance.now());
}
