// A bridge for tests: answers each call from a script and records every call it received.

import type { Bridge, Channel, MessageOptions } from "./bridge";

export type Answer = { ok: unknown } | { err: unknown };

export interface FakeBridge extends Bridge {
  calls: { command: string; args: unknown }[];
  /** Answers for a command, used in order; the last one repeats. */
  answer(command: string, ...answers: Answer[]): void;
  emit(event: string, payload: unknown): void;
  channels: Channel[];
  messageAnswer: (text: string, options?: MessageOptions) => Promise<string>;
}

export function fakeBridge(): FakeBridge {
  const scripts = new Map<string, Answer[]>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const fake: FakeBridge = {
    platform: "gtk",
    sourceBase: "vantarel-source://localhost/",
    mediaBase: "vantarel-media://localhost/",
    calls: [],
    channels: [],
    answer(command, ...answers) {
      scripts.set(command, answers);
    },
    async invoke(command, args) {
      fake.calls.push({ command, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
      const script = scripts.get(command) ?? [{ ok: null }];
      const next = script.length > 1 ? script.shift()! : script[0]!;
      if ("err" in next) throw next.err;
      return next.ok;
    },
    async listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return async () => {
        listeners.get(event)?.delete(handler);
      };
    },
    emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
    channel(onmessage) {
      const id = fake.channels.length + 1;
      const channel: Channel = { onmessage, toJSON: () => ({ __channel: id }), close: () => undefined };
      fake.channels.push(channel);
      return channel;
    },
    messageAnswer: async () => "Ok",
    message: (text, options) => fake.messageAnswer(text, options),
    schemeAddress: (url) => url,
  };
  return fake;
}

export const busy = { err: { code: "busy", message: "Vantarel is busy.", retryable: true } };

export function diagnosticsOf(fake: FakeBridge) {
  return fake.calls
    .filter((c) => c.command === "record_frontend_diagnostic")
    .map((c) => c.args as Record<string, unknown>);
}
