// @vitest-environment jsdom
import { act } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { WorldPasswordDialog } from "../app/WorldPasswordDialog";
import { createInterfaceStore } from "../store/interfaceStore";
import { deferred, fakeServices, preferences, roomFrameShown, world } from "../testStore";
import type { DoorLockDto, PlanSegmentDto, WallPosterDto } from "../store/records";
import { DoorDialog, LockedDoorDialog } from "./DoorDialogs";
import PosterStudio, { type PosterStudioActions } from "./PosterStudio";
import RoomDialogSlot from "./RoomDialogSlot";
import { host, root, setUpTestRoot } from "../testRoot";

setUpTestRoot();

const $ = <T extends Element = HTMLElement>(selector: string) => host.querySelector<T>(selector)!;
function type(element: HTMLInputElement | HTMLSelectElement, value: string) {
  const prototype = element instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(element, value);
  element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
}
const submit = (selector = "form") => act(async () => $<HTMLFormElement>(selector).requestSubmit());

const wall = (id: string): PlanSegmentDto => ({
  id,
  gridX: 3,
  gridZ: 5,
  orientation: "horizontal",
  kind: "wall",
  span: 1,
  color: "#FFFFFF",
  negativeColor: "#111111",
  positiveColor: "#222222",
  revision: 1,
});
const door: PlanSegmentDto = { ...wall("d1"), kind: "door", span: 2, label: "Archive", revision: 7 };
const lock: DoorLockDto = {
  segmentId: "d1",
  lockedSide: "negative",
  question: "Colour?",
  timeoutSeconds: 300,
  revision: 1,
};

function studioActions() {
  const saved: Record<string, unknown>[] = [];
  const actions: PosterStudioActions = {
    saveWallPoster: vi.fn(async (input) => {
      saved.push(input);
      return { id: "p1", title: String(input.title) } as WallPosterDto;
    }),
    updateSourceWallPosterAppearance: vi.fn(async () => null),
    choosePosterArtwork: vi.fn(async () => null),
    removePosterArtwork: vi.fn(async () => null),
    removeWallPoster: vi.fn(async () => true),
    updateWallColors: vi.fn(async () => true),
    loadArtwork: vi.fn(async () => null),
    launchWallPoster: vi.fn(),
  };
  return { actions, saved };
}

// The room dialogs show over a shown room.
beforeAll(roomFrameShown);

describe("the poster studio", () => {
  it("on a face with three free faces offers Card and Hero and 1 to 3 faces; Hero saves a 3-face poster", async () => {
    const { actions, saved } = studioActions();
    const onClose = vi.fn();
    act(() =>
      root.render(
        <PosterStudio
          segment={wall("w3")}
          side="positive"
          poster={null}
          freeFaces={3}
          busy={false}
          actions={actions}
          onClose={onClose}
        />,
      ),
    );
    const enabled = [...host.querySelectorAll<HTMLButtonElement>("button[data-preset]")].map((b) => [
      b.dataset.preset,
      b.disabled,
    ]);
    expect(enabled).toEqual([
      ["card", false],
      ["hero", false],
      ["panorama", true],
      ["mural", true],
    ]);
    expect([...$<HTMLSelectElement>("select[name=faces]").options].map((o) => o.value)).toEqual(["1", "2", "3"]);
    act(() => $<HTMLButtonElement>("button[data-preset=hero]").click());
    act(() => type($("input[name=title]"), "Welcome"));
    act(() => type($("select[name=style]"), "neon"));
    await submit(".vt-studio-form");
    expect(saved).toEqual([
      expect.objectContaining({ title: "Welcome", style: "neon", spanCells: 3, heightMeters: 3.2, kind: "display" }),
    ]);
    expect(saved[0]).not.toHaveProperty("posterId");
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("a height of 5 leaves the centre 2.7; Enter in the title saves, a save running ignores a second", async () => {
    const { actions, saved } = studioActions();
    const answer = deferred<WallPosterDto | null>();
    actions.saveWallPoster = vi.fn(async (input) => {
      saved.push(input);
      return answer.promise;
    });
    act(() =>
      root.render(
        <PosterStudio
          segment={wall("w3")}
          side="negative"
          poster={null}
          freeFaces={1}
          busy={false}
          actions={actions}
          onClose={vi.fn()}
        />,
      ),
    );
    act(() => type($("input[name=verticalCenterMeters]"), "4"));
    act(() => type($("input[name=heightMeters]"), "5"));
    expect($<HTMLInputElement>("input[name=verticalCenterMeters]").value).toBe("2.7");
    const title = $<HTMLInputElement>("input[name=title]");
    await act(async () => title.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await act(async () => title.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({ heightMeters: 5, verticalCenterMeters: 2.7, side: "negative" });
    await act(async () => answer.resolve(null));
  });

  it("a website poster hints at a recognised video link, not at one with a port; only https:// is refused", async () => {
    const { actions, saved } = studioActions();
    act(() =>
      root.render(
        <PosterStudio
          segment={wall("w3")}
          side="positive"
          poster={null}
          freeFaces={1}
          busy={false}
          actions={actions}
          onClose={vi.fn()}
        />,
      ),
    );
    act(() => host.querySelectorAll<HTMLInputElement>("input[name=kind]")[1]!.click());
    await submit(".vt-studio-form");
    expect(saved).toHaveLength(0);
    expect($("[role=alert]").textContent).toBe("roomDialogs.checkTheFieldValue");
    act(() => type($("input[name=websiteUrl]"), "https://youtu.be/dQw4w9WgXcQ"));
    expect(host.textContent).toContain("roomDialogs.youtubeVideoRecognizedSavingDownloadsAndStoresIts");
    act(() => type($("input[name=websiteUrl]"), "https://youtu.be:8443/dQw4w9WgXcQ"));
    expect(host.textContent).toContain("roomDialogs.normalWebsitesOpenInTheDefaultBrowserSupported");
  });
});

describe("the studio's artwork", () => {
  it("loads a stored asset for the preview and allows choosing artwork only once a description is stored", () => {
    const { actions } = studioActions();
    const stored = {
      id: "p9",
      segmentId: "w3",
      coveredSegmentIds: ["w3"],
      side: "positive",
      title: "Hero",
      revision: 2,
      assetId: "asset-1",
      altText: "",
    } as unknown as WallPosterDto;
    act(() =>
      root.render(
        <PosterStudio
          segment={wall("w3")}
          side="positive"
          poster={stored}
          freeFaces={1}
          busy={false}
          actions={actions}
          onClose={vi.fn()}
        />,
      ),
    );
    expect(actions.loadArtwork).toHaveBeenCalledWith("p9");
    const choose = [...host.querySelectorAll("button")].find((b) => b.textContent === "roomDialogs.replaceArtwork")!;
    expect(choose.disabled).toBe(true);
    expect(host.textContent).toContain("roomDialogs.enterAnArtworkDescriptionAndSaveThePoster");
  });
});

describe("the door dialog", () => {
  const render = (withLock: DoorLockDto | null, masterConfigured = true) => {
    const calls: unknown[][] = [];
    const step = (name: string) =>
      vi.fn(async (...args: unknown[]) => {
        calls.push([name, ...args]);
        return true;
      });
    const onClose = vi.fn();
    const onOpenSettings = vi.fn();
    act(() =>
      root.render(
        <DoorDialog
          door={door}
          lock={withLock}
          masterPasswordConfigured={masterConfigured}
          worlds={[
            { id: "w1", name: "Here" },
            { id: "w2", name: "There" },
          ]}
          currentWorldId="w1"
          busy={false}
          actions={{
            updateDoorLabel: step("label"),
            setDoorPortal: step("portal"),
            configureDoorLock: step("configure"),
            removeDoorLock: step("remove"),
          }}
          onOpenSettings={onOpenSettings}
          onClose={onClose}
        />,
      ),
    );
    return { calls, onClose, onOpenSettings };
  };

  it("a kept lock with a changed question and no new code stays open with the hint and sends nothing", async () => {
    const { calls, onClose } = render(lock);
    act(() => type($("input[name=question]"), "Another question?"));
    await submit();
    expect(calls).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
    expect($("[role=alert]").textContent).toBe("roomDialogs.enterANewDoorCodeIfYouAlso");
  });

  it("unchecking the lock asks for the master password, then saves the label and removes the lock", async () => {
    const { calls, onClose } = render(lock);
    act(() => $<HTMLInputElement>("input[name=lockOn]").click());
    await submit();
    expect(calls).toEqual([]);
    act(() => type($("input[name=masterPassword]"), "master-secret"));
    await submit();
    expect(calls).toEqual([
      ["label", "d1", "Archive", 7],
      ["remove", "d1", "master-secret"],
    ]);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("without a master password a lock cannot be saved; the settings open from the warning", async () => {
    const { calls, onOpenSettings } = render(null, false);
    act(() => $<HTMLInputElement>("input[name=lockOn]").click());
    expect($<HTMLButtonElement>("button[type=submit]").disabled).toBe(true);
    act(() => host.querySelector<HTMLButtonElement>("[role=alert] button")!.click());
    expect(onOpenSettings).toHaveBeenCalledOnce();
    expect(calls).toEqual([]);
  });

  it("sends the portal destination at once and stays open", async () => {
    const { calls, onClose } = render(null);
    act(() => host.querySelectorAll<HTMLInputElement>("input[name=destination]")[1]!.click());
    const worlds = $<HTMLSelectElement>(".vt-door-destination select");
    expect([...worlds.options].map((o) => o.textContent)).toEqual(["roomDialogs.chooseAWorld", "There"]);
    act(() => type(worlds, "w2"));
    await act(async () =>
      [...host.querySelectorAll("button")].find((b) => b.textContent === "roomDialogs.savePortalDestination")!.click(),
    );
    expect(calls).toEqual([["portal", "d1", "w2", null, 7]]);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("the locked-door dialog", () => {
  it("a wrong answer shows the error; a second attempt hides it until the reply", async () => {
    const replies = [deferred<boolean>(), deferred<boolean>()];
    let asked = 0;
    const onUnlocked = vi.fn();
    act(() =>
      root.render(
        <LockedDoorDialog
          lock={lock}
          busy={false}
          onVerify={() => replies[asked++]!.promise}
          onReveal={async () => "blue"}
          onUnlocked={onUnlocked}
          onClose={vi.fn()}
        />,
      ),
    );
    expect($("h2").textContent).toBe("Colour?");
    act(() => type($("input[name=answer]"), "red"));
    await submit();
    await act(async () => replies[0]!.resolve(false));
    expect($("[role=alert]").textContent).toBe("roomDialogs.thatAnswerIsIncorrect");
    await submit();
    expect(host.querySelector("[role=alert]")).toBeNull();
    await act(async () => replies[1]!.resolve(true));
    expect(onUnlocked).toHaveBeenCalledOnce();
  });

  it("shows the door code after the master password", async () => {
    act(() =>
      root.render(
        <LockedDoorDialog
          lock={lock}
          busy={false}
          onVerify={async () => false}
          onReveal={async () => "blue"}
          onUnlocked={vi.fn()}
          onClose={vi.fn()}
        />,
      ),
    );
    act(() =>
      [...host.querySelectorAll("button")].find((b) => b.textContent === "roomDialogs.forgotDoorCode")!.click(),
    );
    act(() => type(host.querySelector<HTMLInputElement>(".vt-reveal input")!, "master"));
    await act(async () =>
      [...host.querySelectorAll("button")].find((b) => b.textContent === "roomDialogs.showDoorCode")!.click(),
    );
    expect($(".vt-reveal strong").textContent).toBe("blue");
  });
});

describe("the world password dialog", () => {
  it("refuses a 7-character password before anything is sent; Escape closes it", async () => {
    const onUnlock = vi.fn(async () => null);
    const onClose = vi.fn();
    act(() =>
      root.render(
        <WorldPasswordDialog world={{ id: "w2", name: "Vault" }} busy={false} onUnlock={onUnlock} onClose={onClose} />,
      ),
    );
    act(() => type($("input[type=password]"), "1234567"));
    expect($<HTMLButtonElement>("button[type=submit]").disabled).toBe(true);
    await submit();
    expect(onUnlock).not.toHaveBeenCalled();
    act(() => type($("input[type=password]"), "12345678"));
    await submit();
    expect(onUnlock).toHaveBeenCalledWith("12345678");
    act(() =>
      root.render(
        <WorldPasswordDialog world={{ id: "w2", name: "Vault" }} busy={false} onUnlock={onUnlock} onClose={onClose} />,
      ),
    );
    act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(onClose).toHaveBeenCalled();
  });
});

describe("the dialog slot", () => {
  function slotStore() {
    const fake = fakeServices(
      {},
      {
        update_straight_wall_colors: (args) => Promise.resolve([{ ...wall("win"), kind: "window", ...args }]),
      },
    );
    const store = createInterfaceStore(fake.services);
    const room = world("w1", "Here");
    const segments = [
      wall("w3"),
      { ...wall("w4"), gridX: 4 },
      { ...wall("w5"), gridX: 5 },
      { ...wall("win"), gridX: 6, kind: "window" as const },
    ];
    store.setState({
      loading: false,
      room,
      rooms: [room],
      preferences: preferences(),
      floorPlan: {
        roomId: "w1",
        gridWidth: room.gridWidth,
        gridDepth: room.gridDepth,
        segments,
        floorLines: [],
        lights: [],
        doorLocks: [],
        wallPosters: [
          {
            id: "p1",
            segmentId: "w3",
            coveredSegmentIds: ["w3", "w4"],
            side: "positive",
            title: "Hung",
            revision: 2,
          } as WallPosterDto,
        ],
      },
    });
    return { store, fake };
  }

  it("a click on a covered face opens the studio for the poster covering it, counted from its anchor", async () => {
    const { store } = slotStore();
    await act(async () =>
      root.render(
        <RoomDialogSlot
          store={store}
          dialog={{ kind: "wallSettings", segmentId: "w4", side: "positive" }}
          onClose={vi.fn()}
          onOpenSettings={vi.fn()}
          onUnlocked={vi.fn()}
        />,
      ),
    );
    expect($<HTMLInputElement>("input[name=title]").value).toBe("Hung");
    // From w3 the poster itself does not count: w3, w4 and w5, then the window.
    expect([...$<HTMLSelectElement>("select[name=faces]").options].map((o) => o.value)).toEqual(["1", "2", "3"]);
    expect($<HTMLSelectElement>("select[name=faces]").value).toBe("2");
  });

  it("a window section gets the two-colour dialog, which saves both sides and closes", async () => {
    const { store, fake } = slotStore();
    const onClose = vi.fn();
    await act(async () =>
      root.render(
        <RoomDialogSlot
          store={store}
          dialog={{ kind: "wallSettings", segmentId: "win", side: "negative" }}
          onClose={onClose}
          onOpenSettings={vi.fn()}
          onUnlocked={vi.fn()}
        />,
      ),
    );
    expect($("[role=dialog]").getAttribute("aria-label")).toBe("roomDialogs.wallAppearance");
    const fields = host.querySelectorAll<HTMLInputElement>(".vt-field input[type=text]");
    act(() => type(fields[0]!, "#ABCDEF"));
    await submit();
    expect(fake.calls.find((c) => c.command === "update_straight_wall_colors")?.args[0]).toEqual({
      id: "win",
      negativeColor: "#ABCDEF",
      positiveColor: "#222222",
    });
    expect(onClose).toHaveBeenCalledOnce();
  });
});
