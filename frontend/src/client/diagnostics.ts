// Failures the user cannot act on go to the core's diagnostics log, one call per failure.

import { bridge } from "./bridge";
import { isBusyError } from "./errors";
import { COMMANDS } from "./commandList";

export interface DiagnosticReport {
  origin: string;
  context: string;
  message: string;
  details: string | null;
  backtrace: string | null;
}

interface Described {
  message: string;
  details: string | null;
  backtrace: string | null;
}

function typeName(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value;
}

export function describeFailure(error: unknown): Described {
  if (error instanceof Error) {
    return {
      message: error.message || error.name || "Unknown error without a message.",
      details: `name=${error.name}`,
      backtrace: error.stack ?? null,
    };
  }
  if (typeof error === "object" && error !== null && "message" in error) {
    const record = error as { message: unknown; code?: unknown; retryable?: unknown };
    const lines: string[] = [];
    if ("code" in record) lines.push(`code=${String(record.code)}`);
    if ("retryable" in record) lines.push(`retryable=${String(record.retryable)}`);
    return { message: String(record.message), details: lines.length ? lines.join("\n") : null, backtrace: null };
  }
  const message = typeof error === "string" ? error : `Unknown failure value: ${String(error)}`;
  return { message, details: `value_type=${typeName(error)}`, backtrace: null };
}

export function buildReport(
  origin: string,
  context: string,
  error: unknown,
  extraDetails: string[] = [],
): DiagnosticReport {
  const described = describeFailure(error);
  const details = [described.details, ...extraDetails]
    .filter((line): line is string => line !== null && line !== undefined)
    .join("\n");
  return {
    origin,
    context,
    message: described.message,
    details: details === "" ? null : details,
    backtrace: described.backtrace,
  };
}

/** Reports a failure; busy refusals are dropped except where the command client itself reports them.
 *  Sent straight over the bridge: no retries, no undo event, and its own failure is ignored. */
export function report(origin: string, context: string, error: unknown, extraDetails: string[] = []): void {
  if (origin !== "frontend.ipc" && isBusyError(error)) return;
  const b = bridge();
  if (!b) return;
  try {
    b.invoke(COMMANDS.recordFrontendDiagnostic.name, buildReport(origin, context, error, extraDetails)).catch(
      () => undefined,
    );
  } catch {
    // A bridge that throws at once is as unreachable as one that rejects.
  }
}

/** data: addresses can hold whole files and blob: addresses mean nothing outside this page. */
export function redactSource(source: string): string {
  const lower = source.slice(0, 5).toLowerCase();
  if (lower.startsWith("data:")) return "data:[redacted]";
  if (lower.startsWith("blob:")) return "blob:[opaque]";
  return source;
}

function resourceDetails(element: Element): string[] {
  const tag = element.tagName;
  const lines = [`tag=${tag}`];
  const isMedia = typeof HTMLMediaElement !== "undefined" && element instanceof HTMLMediaElement;
  const isImage = typeof HTMLImageElement !== "undefined" && element instanceof HTMLImageElement;
  if (isMedia || isImage) {
    const source =
      (element as HTMLMediaElement | HTMLImageElement).currentSrc || (element as HTMLImageElement).src || "";
    lines.push(`source=${redactSource(source)}`);
  }
  if (isMedia) {
    const mediaError = (element as HTMLMediaElement).error;
    if (mediaError) lines.push(`media_error_code=${mediaError.code}`, `media_error_message=${mediaError.message}`);
  }
  return lines;
}

let captureInstalled = false;

/** Window-wide capture of resource failures, uncaught errors and unhandled rejections; installed once. */
export function installErrorCapture(): void {
  if (captureInstalled || typeof window === "undefined") return;
  captureInstalled = true;
  window.addEventListener(
    "error",
    (event: Event) => {
      const target = event.target;
      if (typeof Element !== "undefined" && target instanceof Element && target !== document.documentElement) {
        report(
          "frontend.resource",
          `${target.tagName.toLowerCase()}_resource`,
          "A WebView resource failed to load.",
          resourceDetails(target),
        );
        return;
      }
      const scriptError = event as ErrorEvent;
      report("frontend.window", "uncaught_error", scriptError.error ?? scriptError.message, [
        `filename=${scriptError.filename || "unknown"}`,
        `line=${scriptError.lineno ?? 0}`,
        `column=${scriptError.colno ?? 0}`,
      ]);
    },
    true,
  );
  window.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    report("frontend.promise", "unhandled_rejection", event.reason);
  });
}
