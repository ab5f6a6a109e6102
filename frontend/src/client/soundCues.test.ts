import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setBridge } from "./bridge";
import { enableSoundCues, playCue, resetSoundCuesForTests, SUSPEND_AFTER_QUIET_MS } from "./soundCues";
import { diagnosticsOf, fakeBridge, type FakeBridge } from "./testBridge";

/** Records what a cue schedules instead of sounding. */
class FakeAudio {
  state = "running";
  currentTime = 10;
  destination = {};
  started: {
    type: string;
    at: number;
    stopAt: number;
    frequency: [string, number, number][];
    gain: [string, number, number][];
  }[] = [];
  resumed = 0;
  createOscillator() {
    const record = {
      type: "",
      at: 0,
      stopAt: 0,
      frequency: [] as [string, number, number][],
      gain: [] as [string, number, number][],
    };
    this.started.push(record);
    const param = (into: [string, number, number][]) => ({
      setValueAtTime: (v: number, t: number) => into.push(["set", v, t]),
      exponentialRampToValueAtTime: (v: number, t: number) => into.push(["ramp", v, t]),
    });
    return {
      set type(value: string) {
        record.type = value;
      },
      frequency: param(record.frequency),
      connect: () => undefined,
      start: (t: number) => (record.at = t),
      stop: (t: number) => (record.stopAt = t),
    };
  }
  createGain() {
    const record = this.started[this.started.length - 1]!;
    return {
      gain: {
        setValueAtTime: (v: number, t: number) => record.gain.push(["set", v, t]),
        exponentialRampToValueAtTime: (v: number, t: number) => record.gain.push(["ramp", v, t]),
      },
      connect: () => undefined,
    };
  }
  async resume() {
    this.resumed += 1;
    this.state = "running";
  }
  suspended = 0;
  async suspend() {
    this.suspended += 1;
    this.state = "suspended";
  }
}

let clock = 0;
let audio: FakeAudio;
let created = 0;
let fake: FakeBridge;
let idle: (() => void)[];
const runIdle = () => idle.splice(0).forEach((task) => task());

beforeEach(() => {
  clock = 1000;
  created = 0;
  idle = [];
  audio = new FakeAudio();
  fake = fakeBridge();
  setBridge(fake);
  resetSoundCuesForTests({
    createContext: () => {
      created += 1;
      return audio as unknown as AudioContext;
    },
    now: () => clock,
    whenIdle: (task) => idle.push(task),
  });
});
afterEach(() => {
  setBridge(undefined);
  vi.useRealTimers();
});

const toneCount = () => audio.started.length;

describe("sound cues", () => {
  it("never create an audio output while sound is off", () => {
    playCue("success");
    enableSoundCues(true);
    enableSoundCues(false);
    runIdle();
    expect(created).toBe(0);
  });

  it("make the audio output while the page is idle once sound is on, so that the first cue finds it", () => {
    enableSoundCues(true);
    enableSoundCues(true);
    expect(created).toBe(0);
    runIdle();
    expect(created).toBe(1);
    playCue("interface");
    expect(created).toBe(1);
    expect(toneCount()).toBe(1);
  });

  it.each([
    [100, 1],
    [179, 1],
    [180, 2],
    [200, 2],
  ])("sound a second collision %i ms later %i time(s) in all", (gap, expected) => {
    enableSoundCues(true);
    playCue("collision");
    clock += gap;
    playCue("collision");
    expect(toneCount()).toBe(expected);
  });

  it("forget the last plays when switched off, so a zoom sounds again at once", () => {
    enableSoundCues(true);
    playCue("zoom");
    clock += 10;
    enableSoundCues(false);
    enableSoundCues(true);
    playCue("zoom");
    expect(toneCount()).toBe(2);
  });

  it("schedule each tone with its delay, frequency glide and gain envelope", () => {
    enableSoundCues(true);
    playCue("boxCreate");
    const [first, second] = audio.started;
    const base = 10.006;
    expect(first!.type).toBe("triangle");
    expect(first!.at).toBeCloseTo(base);
    expect(first!.frequency).toEqual([
      ["set", 170, base],
      ["ramp", 260, base + 0.09],
    ]);
    expect(first!.gain[1]![1]).toBe(0.045);
    expect(first!.gain[1]![2]).toBeCloseTo(base + 0.012);
    expect(first!.gain[2]).toEqual(["ramp", 0.0001, base + 0.09]);
    expect(first!.stopAt).toBeCloseTo(base + 0.09 + 0.02);
    expect(second!.type).toBe("sine");
    expect(second!.at).toBeCloseTo(base + 0.08);
  });

  it("keep a short tone's attack within a third of its length and hold a fixed pitch without a glide", () => {
    enableSoundCues(true);
    playCue("interface");
    const tone = audio.started[0]!;
    expect(tone.gain[1]![2] - tone.at).toBeCloseTo(0.012);
    audio.started.length = 0;
    playCue("build");
    expect(audio.started[0]!.frequency).toEqual([["set", 245, 10.006]]);
  });

  it("resume a suspended output and still play", async () => {
    audio.state = "suspended";
    enableSoundCues(true);
    playCue("success");
    expect(audio.resumed).toBe(1);
    expect(toneCount()).toBe(2);
  });

  describe("between cues", () => {
    beforeEach(() => vi.useFakeTimers());
    // "success" sounds for 6 ms + 70 ms + 120 ms + 20 ms.
    const successMs = 216;

    it("suspend the output once the last tone has ended, and resume it for the next cue", () => {
      enableSoundCues(true);
      playCue("success");
      vi.advanceTimersByTime(successMs + SUSPEND_AFTER_QUIET_MS - 5);
      expect(audio.suspended).toBe(0);
      vi.advanceTimersByTime(10);
      expect(audio.state).toBe("suspended");
      clock += 2000;
      playCue("success");
      expect(audio.resumed).toBe(1);
      expect(toneCount()).toBe(4);
      vi.advanceTimersByTime(successMs + SUSPEND_AFTER_QUIET_MS + 5);
      expect(audio.suspended).toBe(2);
    });

    it("keep the output running while cues follow one another", () => {
      enableSoundCues(true);
      for (let i = 0; i < 5; i += 1) {
        playCue("success");
        vi.advanceTimersByTime(SUSPEND_AFTER_QUIET_MS);
      }
      expect(audio.suspended).toBe(0);
      vi.advanceTimersByTime(successMs + 5);
      expect(audio.suspended).toBe(1);
    });

    it("suspend an output prepared while idle that the engine started running, with no cue played", () => {
      enableSoundCues(true);
      runIdle();
      expect(audio.state).toBe("running");
      vi.advanceTimersByTime(SUSPEND_AFTER_QUIET_MS + 5);
      expect(audio.state).toBe("suspended");
      expect(audio.resumed).toBe(0);
    });

    it("leave an output that is already suspended alone", () => {
      audio.state = "suspended";
      enableSoundCues(true);
      runIdle();
      vi.advanceTimersByTime(SUSPEND_AFTER_QUIET_MS + 5);
      expect(audio.suspended).toBe(0);
    });

    it("report a suspend that fails, and play the next cue", async () => {
      audio.suspend = () => Promise.reject(new Error("output gone"));
      enableSoundCues(true);
      playCue("interface");
      vi.advanceTimersByTime(successMs + SUSPEND_AFTER_QUIET_MS);
      await vi.waitFor(() =>
        expect(diagnosticsOf(fake)[0]).toMatchObject({ origin: "frontend.audio", context: "suspend_audio_context" }),
      );
      clock += 2000;
      playCue("interface");
      expect(toneCount()).toBe(2);
    });
  });

  it("report an output that cannot be created, and skip the cue", () => {
    resetSoundCuesForTests({
      createContext: () => {
        throw new Error("no audio device");
      },
      now: () => clock,
    });
    enableSoundCues(true);
    expect(() => playCue("error")).not.toThrow();
    expect(diagnosticsOf(fake)[0]).toMatchObject({ origin: "frontend.audio", context: "create_audio_context" });
  });
});
