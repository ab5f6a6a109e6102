// @vitest-environment jsdom
import { act, StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { translate, translateMessage } from "../client";
import { TextsContext } from "../common/texts";
import { preferences } from "../testStore";
import InternetWorldViewer from "./InternetWorldViewer";
import type { InternetClient } from "./types";

vi.mock("../room/RoomScene", () => ({
  RoomScene: ({ world, readOnly }: { world: { room: { name: string } }; readOnly: boolean }) => (
    <div className="room-scene" data-read-only={String(readOnly)}>
      {world.room.name}
    </div>
  ),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

function client(load: () => Promise<unknown>) {
  const calls: string[] = [];
  const record =
    (name: string, answer: () => Promise<unknown> = () => Promise.resolve(null)) =>
    (args: object) => {
      calls.push(`${name} ${JSON.stringify(args)}`);
      return answer();
    };
  const fake: InternetClient = {
    loadInternetWorld: record("load", load),
    cancelInternetWorldLoad: record("cancel"),
    closeInternetWorld: record("close"),
    loadInternetWorldChunks: record("chunks"),
    getInternetFolderView: record("folder"),
    getInternetContent: record("content"),
    downloadInternetContent: record("download"),
    downloadInternetWebsiteSource: record("source"),
    downloadInternetWebsiteWorld: record("offline"),
    openInternetWebsitePage: record("page"),
  };
  return { fake, calls };
}

const setters = {
  setLanguage: vi.fn(() => Promise.resolve(true)),
  setAppearanceTheme: vi.fn(() => Promise.resolve(true)),
  setWalkSpeed: vi.fn(() => Promise.resolve(true)),
  setKeyboardLookSpeed: vi.fn(() => Promise.resolve(true)),
  setFieldOfView: vi.fn(() => Promise.resolve(true)),
  setSoundEnabled: vi.fn(() => Promise.resolve(true)),
  setLightingPreferences: vi.fn(() => Promise.resolve(false)),
};

const website = {
  sessionId: "s1",
  sourceUrl: "https://news.example/",
  profile: "website_fallback",
  room: { id: "r", name: "News room", gridWidth: 20, gridDepth: 20, entryX: 0, entryZ: 0, entryYaw: 0 },
  boxes: [],
  floorPlan: {
    roomId: "r",
    gridWidth: 20,
    gridDepth: 20,
    segments: [],
    wallPosters: [],
    lights: [],
    floorLines: [],
    doorLocks: [],
  },
  sources: [],
  spatialChunks: [],
  loadedChunkIds: [],
};

async function render(fake: InternetClient, onExit = vi.fn(), strict = false) {
  const Wrap = strict ? StrictMode : ({ children }: { children: React.ReactNode }) => <>{children}</>;
  await act(async () => {
    root.render(
      <Wrap>
        <TextsContext.Provider value={{ t: translate, message: (text) => translateMessage(text) }}>
          <InternetWorldViewer
            address="https://news.example/"
            onExit={onExit}
            preferences={preferences()}
            setters={setters}
            playCue={() => {}}
            client={fake}
          />
        </TextsContext.Provider>
      </Wrap>,
    );
  });
  return onExit;
}

const button = (text: string) =>
  [...container.querySelectorAll("button")].find((b) => b.textContent?.includes(text)) as HTMLButtonElement;

describe("InternetWorldViewer", () => {
  it("validating: Cancel asks the core to cancel and leaves when the load ends", async () => {
    let fail: (reason: unknown) => void = () => {};
    const { fake, calls } = client(() => new Promise((_, reject) => (fail = reject)));
    const onExit = await render(fake);
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 60)));
    expect(container.textContent).toContain("Validating public world…");
    await act(async () => button("Cancel and return").click());
    expect(button("Cancelling…").disabled).toBe(true);
    expect(calls.some((c) => c.startsWith("cancel "))).toBe(true);
    await act(async () => fail({ code: "cancelled", message: "Cancelled.", retryable: false }));
    expect(onExit).toHaveBeenCalledWith("room");
  });

  it("blocked: the core's message as plain text and the way back", async () => {
    const { fake } = client(() =>
      Promise.reject({ code: "validation", message: "<b>Not public</b>", retryable: false }),
    );
    const onExit = await render(fake);
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 60)));
    expect(container.textContent).toContain("World blocked");
    expect(container.querySelector("b")).toBeNull();
    expect(container.textContent).toContain("<b>Not public</b>");
    await act(async () => button("Return to the local world").click());
    expect(onExit).toHaveBeenCalledWith("room");
  });

  it("a converted page shows the room read-only with the website actions; a cancelled save says nothing", async () => {
    const { fake, calls } = client(() => Promise.resolve(website));
    await render(fake);
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 60)));
    expect(container.querySelector(".room-scene")?.getAttribute("data-read-only")).toBe("true");
    expect(button("Source code (.json)")).toBeTruthy();
    expect(button("Offline world (.vantarel)")).toBeTruthy();
    await act(async () => button("Source code (.json)").click());
    expect(calls).toContain('source {"sessionId":"s1"}');
    expect(container.querySelector("[role=status]")).toBeNull();
    expect(container.querySelector("[role=alert]")).toBeNull();
    await act(async () => button("Open 2D page").click());
    expect(container.textContent).toContain("The source page opened in your default browser.");
  });

  it("a development double mount loads once and closes nothing; unmounting closes the shown session", async () => {
    const { fake, calls } = client(() => Promise.resolve(website));
    await render(fake, vi.fn(), true);
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 60)));
    expect(calls.filter((c) => c.startsWith("load "))).toHaveLength(1);
    expect(calls.filter((c) => c.startsWith("close "))).toHaveLength(0);
    expect(container.querySelector(".room-scene")).not.toBeNull();
    await act(async () => root.render(<></>));
    await act(async () => await Promise.resolve());
    expect(calls).toContain('close {"sessionId":"s1"}');
  });
});
