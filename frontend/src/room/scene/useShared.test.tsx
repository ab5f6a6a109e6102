// @vitest-environment jsdom
import { StrictMode, act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { useShared } from "./useShared";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const users = new Map<string, number>();
const acquire = (key: string) => {
  users.set(key, (users.get(key) ?? 0) + 1);
  return `value of ${key}`;
};
const release = (key: string) => users.set(key, (users.get(key) ?? 0) - 1);

function Holder({ name }: { name: string | null }) {
  const value = useShared(name, acquire, release);
  return <span>{value ?? "none"}</span>;
}

describe("useShared", () => {
  it("releases every acquisition once, in strict mode and across key changes", async () => {
    const element = document.createElement("div");
    const root = createRoot(element);
    await act(async () =>
      root.render(
        <StrictMode>
          <Holder name="wood" />
        </StrictMode>,
      ),
    );
    expect(element.textContent).toBe("value of wood");
    expect(users.get("wood")).toBe(1);
    await act(async () =>
      root.render(
        <StrictMode>
          <Holder name="tiles" />
        </StrictMode>,
      ),
    );
    expect(users.get("wood")).toBe(0);
    expect(users.get("tiles")).toBe(1);
    await act(async () =>
      root.render(
        <StrictMode>
          <Holder name={null} />
        </StrictMode>,
      ),
    );
    expect(element.textContent).toBe("none");
    expect(users.get("tiles")).toBe(0);
    await act(async () => root.unmount());
  });
});
