// @vitest-environment jsdom
import { act, Component, useEffect, useRef, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";

import { host, root, setUpTestRoot } from "../testRoot";
import { onDemand } from "./onDemand";

setUpTestRoot();

function Player() {
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => close.current?.focus(), []);
  return <button ref={close}>Close</button>;
}

class Boundary extends Component<{ children: ReactNode }, { failed: string | null }> {
  override state = { failed: null as string | null };
  static getDerivedStateFromError(error: Error) {
    return { failed: error.message };
  }
  override render() {
    return this.state.failed ? <p role="alert">{this.state.failed}</p> : this.props.children;
  }
}

describe("a component loaded on demand", () => {
  it("draws nothing until its code is there, then draws with its mount effects", async () => {
    let deliver: (component: typeof Player) => void = () => undefined;
    const player = onDemand(() => new Promise<typeof Player>((resolve) => (deliver = resolve)));
    act(() => root.render(<player.Component />));
    expect(host.innerHTML).toBe("");
    await act(async () => deliver(Player));
    expect(document.activeElement?.textContent).toBe("Close");
  });

  it("loaded ahead, draws in the same render as what asks for it", async () => {
    const player = onDemand(() => Promise.resolve(Player));
    player.preload();
    await act(() => vi.dynamicImportSettled());
    act(() => root.render(<player.Component />));
    expect(host.textContent).toBe("Close");
    expect(document.activeElement?.textContent).toBe("Close");
  });

  it("shows a failed load through the error boundary above it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const player = onDemand<object>(() => Promise.reject(new Error("The player could not be loaded.")));
    act(() =>
      root.render(
        <Boundary>
          <player.Component />
        </Boundary>,
      ),
    );
    await act(async () => undefined);
    expect(host.querySelector('[role="alert"]')?.textContent).toBe("The player could not be loaded.");
    vi.restoreAllMocks();
  });
});
