// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setBridge } from "./bridge";
import { buildReport, installErrorCapture, report } from "./diagnostics";
import { diagnosticsOf, fakeBridge, type FakeBridge } from "./testBridge";

let fake: FakeBridge;
beforeEach(() => {
  fake = fakeBridge();
  setBridge(fake);
});
afterEach(() => setBridge(undefined));

describe("describing a failure", () => {
  const error = new TypeError("bad value");
  it.each([
    ["an exception", error, { message: "bad value", details: "name=TypeError", backtrace: error.stack }],
    [
      "an error record",
      { code: "io", message: "Disk gone.", retryable: false },
      { message: "Disk gone.", details: "code=io\nretryable=false", backtrace: null },
    ],
    ["a value with only a message", { message: 42 }, { message: "42", details: null, backtrace: null }],
    ["a text", "plain words", { message: "plain words", details: "value_type=string", backtrace: null }],
    ["a number", 7, { message: "Unknown failure value: 7", details: "value_type=number", backtrace: null }],
    ["null", null, { message: "Unknown failure value: null", details: "value_type=null", backtrace: null }],
  ])("%s", (_name, value, expected) => {
    expect(buildReport("frontend.window", "uncaught_error", value)).toEqual({
      origin: "frontend.window",
      context: "uncaught_error",
      ...expected,
    });
  });

  it("joins extra details after the described ones", () => {
    expect(buildReport("o", "c", "x", ["line=3", "column=4"]).details).toBe("value_type=string\nline=3\ncolumn=4");
  });
});

describe("reporting", () => {
  const busy = { code: "busy", message: "Busy.", retryable: true };
  it("drops busy errors except from the command client", () => {
    report("frontend.presence", "list_devices", busy);
    expect(diagnosticsOf(fake)).toEqual([]);
    report("frontend.ipc", "move_box", busy);
    expect(diagnosticsOf(fake)).toHaveLength(1);
  });

  it("ignores a failing report", async () => {
    fake.answer("record_frontend_diagnostic", { err: "down" });
    expect(() => report("frontend.window", "uncaught_error", "x")).not.toThrow();
    await Promise.resolve();
    expect(diagnosticsOf(fake)).toHaveLength(1);
  });
});

describe("window-wide capture", () => {
  installErrorCapture();
  installErrorCapture();

  it("reports a failed image once, with a data address redacted", () => {
    const image = document.createElement("img");
    image.src = "DATA:image/png;base64,AAAA";
    document.body.append(image);
    image.dispatchEvent(new Event("error"));
    expect(diagnosticsOf(fake)).toEqual([
      {
        origin: "frontend.resource",
        context: "img_resource",
        message: "A WebView resource failed to load.",
        details: "value_type=string\ntag=IMG\nsource=data:[redacted]",
        backtrace: null,
      },
    ]);
    image.remove();
  });

  it("reports blob sources as opaque", () => {
    const video = document.createElement("video");
    video.src = "blob:http://127.0.0.1/abc";
    document.body.append(video);
    video.dispatchEvent(new Event("error"));
    expect(diagnosticsOf(fake)[0]?.details).toContain("source=blob:[opaque]");
    video.remove();
  });

  it("reports an uncaught script error with its place", () => {
    const error = new Error("boom");
    window.dispatchEvent(new ErrorEvent("error", { error, message: "boom", filename: "main.js", lineno: 3, colno: 9 }));
    expect(diagnosticsOf(fake)[0]).toMatchObject({
      origin: "frontend.window",
      context: "uncaught_error",
      message: "boom",
      details: "name=Error\nfilename=main.js\nline=3\ncolumn=9",
    });
  });

  it("reports an unhandled rejection", () => {
    const event = new Event("unhandledrejection") as Event & { reason: unknown };
    Object.defineProperty(event, "reason", { value: "lost" });
    window.dispatchEvent(event);
    expect(diagnosticsOf(fake)[0]).toMatchObject({
      origin: "frontend.promise",
      context: "unhandled_rejection",
      message: "lost",
    });
  });
});
