// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import { translate, translateMessage } from "../client";
import { TextsContext } from "../common/texts";
import { preferences } from "../testStore";
import { ContentViewer } from "./ContentViewer";
import { OnlineGlobalSettings, type GlobalSetters } from "./OnlineGlobalSettings";
import type { InternetContent } from "./types";
import { host, root, setUpTestRoot } from "../testRoot";

setUpTestRoot();

const show = (node: React.ReactNode) =>
  act(() =>
    root.render(
      <TextsContext.Provider value={{ t: translate, message: (text) => translateMessage(text) }}>
        {node}
      </TextsContext.Provider>,
    ),
  );

const button = (text: string) =>
  [...host.querySelectorAll("button")].find((b) => b.textContent?.includes(text)) as HTMLButtonElement;

describe("the content viewer", () => {
  const content = (extra: Partial<InternetContent>): InternetContent => ({
    entryId: "e",
    name: "notes.txt",
    kind: "text",
    mimeType: "text/plain",
    sizeBytes: 10,
    mediaUrl: null,
    text: null,
    ...extra,
  });

  it("shows a text file as plain text, never as markup", () => {
    show(
      <ContentViewer
        content={content({ text: "<img src=x onerror=alert(1)>" })}
        saving={false}
        onDownload={() => {}}
        onClose={() => {}}
      />,
    );
    expect(host.querySelector("img")).toBeNull();
    expect(host.querySelector("pre")!.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(host.querySelector("[role=dialog]")!.getAttribute("aria-label")).toBe("Text viewer");
  });

  it("an image comes from its media address; a file without one is a validated download", () => {
    show(
      <ContentViewer
        content={content({ kind: "image", name: "a.png", mediaUrl: "http://vantarel-media.localhost/s/e" })}
        saving={false}
        onDownload={() => {}}
        onClose={() => {}}
      />,
    );
    expect(host.querySelector("img")!.getAttribute("src")).toBe("http://vantarel-media.localhost/s/e");
    show(
      <ContentViewer
        content={content({ kind: "video", name: "v.mp4" })}
        saving={false}
        onDownload={() => {}}
        onClose={() => {}}
      />,
    );
    expect(host.querySelector("video")).toBeNull();
    expect(host.textContent).toContain("This file is not rendered. Choose Download to save it.");
  });

  it("Download and Close wait while saving", () => {
    const download = vi.fn();
    show(<ContentViewer content={content({ text: "x" })} saving onDownload={download} onClose={() => {}} />);
    expect(button("Saving…").disabled).toBe(true);
    expect(button("Close").disabled).toBe(true);
  });
});

describe("the global settings", () => {
  const setters = (answer: () => Promise<boolean>): GlobalSetters => ({
    setLanguage: vi.fn(answer),
    setAppearanceTheme: vi.fn(answer),
    setWalkSpeed: vi.fn(answer),
    setKeyboardLookSpeed: vi.fn(answer),
    setFieldOfView: vi.fn(answer),
    setSoundEnabled: vi.fn(answer),
    setLightingPreferences: vi.fn(answer),
  });

  it("saves at once, disables every control meanwhile and tells the result", async () => {
    let finish: (saved: boolean) => void = () => {};
    const s = setters(() => new Promise((resolve) => (finish = resolve)));
    show(<OnlineGlobalSettings preferences={preferences()} setters={s} onClose={() => {}} />);
    await act(async () => button("Dark").click());
    expect(s.setAppearanceTheme).toHaveBeenCalledWith("dark");
    expect(host.querySelector("fieldset")!.disabled).toBe(true);
    await act(async () => finish(true));
    expect(host.querySelector("fieldset")!.disabled).toBe(false);
    expect(host.querySelector("[role=status]")!.textContent).toBe("The dark interface theme was saved.");
    const sound = host.querySelector<HTMLInputElement>("input[type=checkbox]")!;
    await act(async () => sound.click());
    await act(async () => finish(false));
    expect(host.querySelector("[role=status]")!.textContent).toBe("The global setting could not be saved.");
  });

  it("saves the lighting form together, and only with a location name", async () => {
    const s = setters(() => Promise.resolve(true));
    show(
      <OnlineGlobalSettings
        preferences={preferences({ lightingMode: "astronomical", locationName: "", latitude: 52.1, longitude: 4.3 })}
        setters={s}
        onClose={() => {}}
      />,
    );
    const save = button("Save global lighting");
    expect(save.disabled).toBe(true);
    const name = host.querySelector<HTMLInputElement>('input[type="text"]')!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(name, " Leiden ");
      name.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(host.querySelector("[data-light-level]")).not.toBeNull();
    await act(async () => button("Save global lighting").click());
    expect(s.setLightingPreferences).toHaveBeenCalledWith("astronomical", expect.any(Number), "Leiden", 52.1, 4.3);
    expect(host.querySelector("[role=status]")!.textContent).toBe("The global lighting preferences were saved.");
  });
});
