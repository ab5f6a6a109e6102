// The client object: one named operation for every described command. Each sends its arguments under the
// core's camelCase keys and returns the call's promise; results are used as received.

import { bridge, type Channel, type Unlisten } from "./bridge";
import { announceUndoStateChanged, call, type CallOptions } from "./call";
import { COMMANDS, type CommandAnswer, type CommandArguments, type CommandOperation } from "./commandList";
import type {
  ExternalDropEvent,
  PortableSyncResultDto,
  ManagedSyncResultDto,
  TerminalEvent,
  TerminalSessionDto,
} from "./records";

/** Any routine that sends one named command with its arguments (the real call routine, or a test's fake). */
export type CommandSender = (command: string, args?: object, options?: CallOptions) => Promise<unknown>;

type Operation<A, R> = keyof A extends never ? () => Promise<R> : (args: A) => Promise<R>;
type Operations = { [K in CommandOperation]: Operation<CommandArguments<K>, CommandAnswer<K>> };

/** One operation per described command, each sending its arguments through `send` under its name. */
function operationsOver(send: CommandSender): Operations {
  const operations: Record<string, (args?: object) => Promise<unknown>> = {};
  for (const [operation, description] of Object.entries(COMMANDS)) {
    operations[operation] = (args?: object) => send(description.name, args);
  }
  return operations as unknown as Operations;
}

export interface TerminalOpenRequest {
  posterId: string;
  cols: number;
  rows: number;
  confirmSafety: boolean;
}

export interface TerminalConnection {
  result: TerminalSessionDto;
  /** Silences the channel; the session itself runs on until stopped. */
  disconnect: () => void;
}

const ignore = () => undefined;

function requireBridge() {
  const b = bridge();
  if (!b) throw new Error("The Vantarel core is not reachable from this page.");
  return b;
}

/** A core event; in a plain browser without a host there is nothing to hear and nothing to end. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const b = bridge();
  if (!b) return async () => undefined;
  return b.listen(event, (payload) => handler(payload as T));
}

function withOptionalName<T extends { name?: string | null }>(args: T): T {
  const { name, ...rest } = args;
  return (name === undefined || name === null || name === "" ? rest : { ...rest, name }) as T;
}

/** The client over any sender: the described operations, with the few that shape their arguments, add
 *  defaults or hold a channel. */
export function clientOver(send: CommandSender) {
  const ops = operationsOver(send);

  async function openTerminal(
    request: TerminalOpenRequest,
    onMessage: (message: TerminalEvent) => void,
  ): Promise<TerminalConnection> {
    const channel: Channel = requireBridge().channel((message) => onMessage(message as TerminalEvent));
    const disconnect = () => {
      channel.onmessage = ignore;
    };
    try {
      const result = await ops.openTerminal({ ...request, channel });
      return { result, disconnect };
    } catch (error) {
      disconnect();
      throw error;
    }
  }

  async function subscribeExternalDrops(onMessage: (message: ExternalDropEvent) => void): Promise<Unlisten> {
    const channel: Channel = requireBridge().channel((message) => onMessage(message as ExternalDropEvent));
    let subscriptionId: string;
    try {
      subscriptionId = await ops.subscribeExternalDrops({ channel });
    } catch (error) {
      channel.onmessage = ignore;
      channel.close();
      throw error;
    }
    return async () => {
      channel.onmessage = ignore;
      try {
        await ops.unsubscribeExternalDrops({ subscriptionId });
      } finally {
        channel.close();
      }
    };
  }

  return {
    ...ops,
    getWorld: ({ roomId, password = null }: { roomId: string; password?: string | null }) =>
      ops.getWorld({ roomId, password }),
    /** A page the caller may replace by a newer request before it is answered (see `CallOptions`). */
    getFolderView: (
      {
        boxId,
        directoryId = null,
        page = 0,
      }: {
        boxId: string;
        directoryId?: string | null;
        page?: number;
      },
      options?: CallOptions,
    ) =>
      send(COMMANDS.getFolderView.name, { boxId, directoryId, page }, options) as ReturnType<typeof ops.getFolderView>,
    getInternetFolderView: ({
      sessionId,
      objectId,
      directoryId,
      page = 0,
    }: {
      sessionId: string;
      objectId: string;
      directoryId: string;
      page?: number;
    }) => ops.getInternetFolderView({ sessionId, objectId, directoryId, page }),
    createManagedFile: ({ boxId, directoryId, name }: { boxId: string; directoryId: string; name: string }) =>
      ops.createManagedFile({ boxId, directoryId, name, content: "" }),
    createManagedFolderBox: (args: {
      roomId: string;
      gridX: number;
      gridY: number;
      gridZ: number;
      name?: string | null;
    }) => ops.createManagedFolderBox(withOptionalName(args) as Parameters<typeof ops.createManagedFolderBox>[0]),
    createManagedFileBox: (args: {
      roomId: string;
      gridX: number;
      gridY: number;
      gridZ: number;
      name?: string | null;
    }) => ops.createManagedFileBox(withOptionalName(args) as Parameters<typeof ops.createManagedFileBox>[0]),
    /** The command is not undoable as such: only a created world changes what can be undone. */
    createWorldFromFolder: async () => {
      const result = await ops.createWorldFromFolder();
      if (result !== null && result !== undefined) announceUndoStateChanged();
      return result;
    },
    /** The bytes as an array of numbers (typed text is encoded as UTF-8 first by the caller). */
    writeTerminal: (sessionId: string, data: Uint8Array | readonly number[]) =>
      ops.writeTerminal({ sessionId, data: Array.from(data) }),
    openTerminal,
    subscribeExternalDrops,
    subscribeWorkspaceSync: (handler: (payload: PortableSyncResultDto) => void) =>
      listen("vantarel:workspace-sync", handler),
    subscribeManagedSync: (handler: (payload: ManagedSyncResultDto) => void) =>
      listen("vantarel:managed-sync", handler),
    subscribeDataDiskFull: (handler: () => void) => listen("vantarel:data-disk-full", handler),
  };
}

export type Client = ReturnType<typeof clientOver>;

/** The client over the call routine: busy retries, error records and undo events. */
export const client: Client = clientOver((command, args, options) => call(command, args, options));
