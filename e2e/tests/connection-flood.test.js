// A flood of local connections does not silence the program. It starts with the usual soft limit of
// 1,024 descriptors and raises it to the hard one. Then 1,024 connections that never send anything and
// 400 that send their request head a byte every 2 s (no token needed for either) are opened at once:
// the loopback host keeps a bounded number of connections, closing the oldest that has not completed an
// authenticated request, and a head that trickles in is closed after a short deadline. Meanwhile the
// page's calls keep answering within 1 s, and the page opens its world again as a user would.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";

import { STATE_WAIT_MS, artifacts, enterRoom, leaveRoom, openWorld, waitFor } from "../support/room.js";

const IDLE = 1024;
const SLOW = 400;
const SLOW_BYTE_MS = 2000;
const ANSWER_MS = 1000;

let room;
const sockets = [];
const timers = [];

before(async () => {
  room = await enterRoom({ softDescriptorLimit: 1024 });
});

after(async () => {
  for (const timer of timers) clearInterval(timer);
  for (const socket of sockets) socket.destroy();
  await leaveRoom(room);
});

// The soft and hard limits of open files of the process `pid`.
function descriptorLimits(pid) {
  const line = readFileSync(`/proc/${pid}/limits`, "utf8")
    .split("\n")
    .find((text) => text.startsWith("Max open files"));
  const [soft, hard] = line.trim().split(/\s+/).slice(3, 5);
  return { soft, hard };
}

// A connection to the program that the host may close; `closed` turns true when it did.
function openConnection(port) {
  const socket = connect({ host: "127.0.0.1", port });
  const state = { socket, connected: false, closed: false };
  socket.on("connect", () => (state.connected = true));
  socket.on("error", () => {});
  socket.on("close", () => (state.closed = true));
  sockets.push(socket);
  return state;
}

// One call the page makes with its own connections, and how long its answer took.
function timedPageCall(page, token, command) {
  return page.evaluate(
    async ({ token, command }) => {
      const started = performance.now();
      const response = await fetch(`/ipc/${command}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Vantarel-Token": token },
        body: "{}",
      });
      const envelope = await response.json();
      return { status: response.status, ok: "ok" in envelope, ms: performance.now() - started };
    },
    { token, command },
  );
}

describe("a connection flood", () => {
  it("leaves the page's calls answering within a second while idle and slow connections are closed", async () => {
    const { program, page } = room;
    const limits = descriptorLimits(program.pid);
    assert.equal(limits.soft, limits.hard, "the soft descriptor limit is raised to the hard one");

    const port = Number(new URL(program.origin).port);
    const idle = Array.from({ length: IDLE }, () => openConnection(port));
    const slow = Array.from({ length: SLOW }, () => openConnection(port));
    const head = `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Slow: ${"x".repeat(200)}\r\n\r\n`;
    let sent = 0;
    timers.push(
      setInterval(() => {
        for (const state of slow) if (state.connected && !state.closed) state.socket.write(head[sent % head.length]);
        sent += 1;
      }, SLOW_BYTE_MS),
    );
    await waitFor(
      () => [...idle, ...slow].every((state) => state.connected || state.closed),
      STATE_WAIT_MS,
      "the flood's connections to be taken",
    );

    // The page's calls answer while the flood lasts, through the time slow heads are closed.
    const timings = [];
    const until = Date.now() + 16_000;
    while (Date.now() < until) {
      for (const command of ["get_bootstrap", "get_undo_status"]) {
        const call = await timedPageCall(page, program.token, command);
        assert.equal(call.status, 200, command);
        assert.ok(call.ok, `${command} answers`);
        timings.push(call.ms);
      }
    }
    const slowest = Math.max(...timings);
    assert.ok(slowest < ANSWER_MS, `the slowest of ${timings.length} calls took ${Math.round(slowest)} ms`);

    // Every slow head is closed by now (its first byte came 16 s ago at the latest), and the host keeps
    // only a bounded share of the idle ones.
    await waitFor(() => slow.every((state) => state.closed), STATE_WAIT_MS, "every slow head to be closed");
    const idleKept = idle.filter((state) => !state.closed).length;
    assert.ok(idleKept <= 512, `${idleKept} idle connections are kept`);

    // A user opening the world again meanwhile gets it.
    await page.goto(program.url);
    await openWorld(page);
    writeFileSync(join(artifacts, "connection-flood.png"), await page.screenshot());
  });
});
