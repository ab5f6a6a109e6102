// The PDF renderer as the readers use it: its worker as an asset of its own, and the inert options of
// pdfLayout (no eval, no scripts, no web-assembly decoders, no fetching in the worker), reading the bytes
// in 1 MiB ranges on demand from the local media scheme.

import { getDocument, GlobalWorkerOptions, type PDFDocumentProxy } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

import { mediaAddress } from "../client";
import { PDF_OPTIONS, pdfPageCountAllowed } from "./pdfLayout";

export * from "./pdfLayout";

GlobalWorkerOptions.workerSrc = workerUrl;

/** Opens a document; resolves null (after destroying it) when it has no pages or more than the limit. */
export async function openPdf(source: string): Promise<PDFDocumentProxy | null> {
  const task = getDocument({ url: mediaAddress(source), ...PDF_OPTIONS });
  const pdf = await task.promise;
  if (!pdfPageCountAllowed(pdf.numPages)) {
    await pdf.destroy().catch(() => undefined);
    return null;
  }
  return pdf;
}
