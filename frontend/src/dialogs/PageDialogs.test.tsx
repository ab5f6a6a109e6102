// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import { TextsContext } from "../common/texts";
import { loadLanguage, translate, translateMessage } from "../client/catalog";
import type { FolderListingDto, PageDialogRequest } from "../client/records";
import { host, root, setUpTestRoot } from "../testRoot";
import { PageDialogHost } from "./PageDialogHost";
import { isPageDialogShown, type PageDialogServices } from "./pageDialogState";

setUpTestRoot();

const $ = <T extends Element = HTMLElement>(selector: string) => host.querySelector<T>(selector);
const button = (label: string) =>
  Array.from(host.querySelectorAll<HTMLButtonElement>("button")).find((b) => b.textContent === label)!;
const shownNames = () =>
  Array.from(host.querySelectorAll(".vt-page-chooser-entry")).map((e) => e.getAttribute("data-name"));

const folders: Record<string, FolderListingDto> = {
  "/home/me/Documents": {
    path: "/home/me/Documents",
    parent: "/home/me",
    home: "/home/me",
    documents: "/home/me/Documents",
    truncated: false,
    entries: [
      { name: "Worlds", kind: "folder", choosable: true },
      { name: "elsewhere", kind: "folder", linkText: "/mnt/data", linkTarget: "/mnt/data", choosable: true },
      { name: "garden.vantarel", kind: "file", choosable: true },
      { name: "notes.txt", kind: "file", choosable: true },
      { name: "queue", kind: "other", choosable: false },
    ],
  },
};

function request(kind: PageDialogRequest["kind"], more: Partial<PageDialogRequest> = {}): PageDialogRequest {
  return {
    id: `dialog-${kind}`,
    kind,
    title: "",
    filters: [],
    suggestedName: "",
    text: "",
    level: "info",
    buttons: "Ok",
    okLabel: "",
    cancelLabel: "",
    copyText: "",
    ...more,
  };
}

async function show(dialog: PageDialogRequest) {
  let deliver: (request: PageDialogRequest) => void = () => undefined;
  const services: PageDialogServices = {
    listFolder: vi.fn(async ({ path }) => {
      const listing = folders[path ?? "/home/me/Documents"];
      if (!listing) throw { message: "Choose an existing, readable folder." };
      return listing;
    }),
    answerDialog: vi.fn(async () => undefined),
    listen: async (handler) => {
      deliver = handler;
      return async () => undefined;
    },
  };
  await act(async () =>
    root.render(
      <TextsContext.Provider value={{ t: translate, message: translateMessage }}>
        <PageDialogHost services={services} />
      </TextsContext.Provider>,
    ),
  );
  await act(async () => deliver(dialog));
  // The room treats the dialog as one over it at once; its code loads with the first request, and the
  // dialog shows once it is there.
  expect(isPageDialogShown()).toBe(true);
  await act(() => vi.dynamicImportSettled());
  return services;
}

const click = (element: Element) =>
  act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));

describe("the page's own dialogs", () => {
  it("a file chooser shows folders and the filter's files, links with where they lead, and answers the file", async () => {
    const services = await show(request("file", { filters: [{ name: "Vantarel world", extensions: ["VANTAREL"] }] }));
    expect(shownNames()).toEqual(["Worlds", "elsewhere", "garden.vantarel", "queue"]);
    expect($('[data-name="elsewhere"]')!.textContent).toContain("Link to /mnt/data");
    expect($('[data-name="queue"]')!.getAttribute("aria-disabled")).toBe("true");
    expect(button("Open").disabled).toBe(true);
    await click($('[data-name="queue"]')!);
    expect(button("Open").disabled).toBe(true);
    await click($('[data-name="garden.vantarel"]')!);
    await click(button("Open"));
    expect(services.answerDialog).toHaveBeenCalledWith({
      requestId: "dialog-file",
      path: "/home/me/Documents/garden.vantarel",
      button: null,
    });
    expect($(".vt-page-chooser")).toBeNull();
  });

  it("shows the core's title, filters and buttons in the interface language", async () => {
    await loadLanguage("nl");
    try {
      await show(
        request("file", {
          title: "Import a Vantarel world package or standalone world.json",
          filters: [{ name: "Vantarel world", extensions: ["vantarel", "json"] }],
        }),
      );
      expect($("h2")!.textContent).toBe("Een Vantarel-wereldpakket of een losse world.json importeren");
      expect($("option")!.textContent).toBe("Vantarel-wereld (*.vantarel, *.json)");
      expect(button("Openen")).toBeDefined();
    } finally {
      await loadLanguage("en");
    }
  });

  it("Cancel, or Escape at once, answers neither a path nor a button", async () => {
    let services = await show(request("folder", { title: "Choose a folder for Vantarel" }));
    expect($("h2")!.textContent).toBe("Choose a folder for Vantarel");
    await click(button("Cancel"));
    expect(services.answerDialog).toHaveBeenCalledWith({ requestId: "dialog-folder", path: null, button: null });

    // The dialog has the keys from the start, wherever the focus was.
    services = await show(request("file"));
    expect(host.querySelector(".vt-page-dialog")!.contains(document.activeElement)).toBe(true);
    await act(
      async () =>
        void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })),
    );
    expect(services.answerDialog).toHaveBeenCalledWith({ requestId: "dialog-file", path: null, button: null });
    expect($(".vt-page-chooser")).toBeNull();
  });

  it("save as offers the suggested name and asks before replacing a file", async () => {
    const services = await show(request("saveFile", { suggestedName: "notes.txt" }));
    expect($<HTMLInputElement>(".vt-page-chooser-field input")!.value).toBe("notes.txt");
    await click(button("Save"));
    expect($(".vt-page-chooser-replace")!.textContent).toContain("“notes.txt” already exists");
    expect(services.answerDialog).not.toHaveBeenCalled();
    await click(button("Replace"));
    expect(services.answerDialog).toHaveBeenCalledWith({
      requestId: "dialog-saveFile",
      path: "/home/me/Documents/notes.txt",
      button: null,
    });
  });

  it("a message answers the button chosen, with the labels it was given", async () => {
    const services = await show(
      request("message", { title: "Full path", text: "/home/me/x", buttons: "OkCancel", cancelLabel: "Close" }),
    );
    expect($(".vt-page-message-text")!.textContent).toBe("/home/me/x");
    await click(button("Close"));
    expect(services.answerDialog).toHaveBeenCalledWith({ requestId: "dialog-message", path: null, button: "Cancel" });
  });

  it("an OK that copies puts the text on the clipboard in the click, or says it could not", async () => {
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const copying = () =>
      request("message", {
        buttons: "OkCancel",
        okLabel: "Copy full path",
        text: "/home/me/x",
        copyText: "/home/me/x",
      });
    let services = await show(copying());
    await click(button("Copy full path"));
    expect(writeText).toHaveBeenCalledWith("/home/me/x");
    expect(services.answerDialog).toHaveBeenCalledWith({ requestId: "dialog-message", path: null, button: "Copied" });

    writeText.mockRejectedValueOnce(new Error("denied"));
    services = await show(copying());
    await click(button("Copy full path"));
    // The core then tries its own clipboard and answers its clear error where it has none.
    expect(services.answerDialog).toHaveBeenCalledWith({ requestId: "dialog-message", path: null, button: "Ok" });
  });
});
