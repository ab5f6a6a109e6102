// The PDF renderer as the readers use it: its worker as an asset of its own, and the inert options of
// pdfLayout (no eval, no scripts, no web-assembly decoders, no fetching in the worker), reading the bytes
// in 1 MiB ranges on demand from the local media scheme.
//
// The renderer asks for ranges by itself only over http(s); the desktop window serves media on a scheme
// of its own, where it would read the whole file in one request, which the scheme cuts at its largest
// answer. So the ranges are always fetched here and handed to the renderer through its range transport.

import { getDocument, GlobalWorkerOptions, PDFDataRangeTransport, type PDFDocumentProxy } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

import { mediaAddress } from "../client";
import { fetchMediaRange, type MediaRange } from "./mediaRanges";
import { PDF_DEFAULT_PAGE_RATIO, PDF_OPTIONS, pdfPageCountAllowed } from "./pdfLayout";

export * from "./pdfLayout";

GlobalWorkerOptions.workerSrc = workerUrl;

class MediaRangeTransport extends PDFDataRangeTransport {
  failed: () => void = () => undefined;

  constructor(
    private readonly address: string,
    first: MediaRange,
  ) {
    super(first.total, first.bytes);
  }

  override requestDataRange(begin: number, end: number): void {
    fetchMediaRange(this.address, begin, end).then(
      (piece) => this.onDataRange(begin, piece.bytes),
      () => this.failed(),
    );
  }
}

/** Opens a document; resolves null (after destroying it) when it has no pages or more than the limit. */
export async function openPdf(source: string): Promise<PDFDocumentProxy | null> {
  const address = mediaAddress(source);
  const transport = new MediaRangeTransport(address, await fetchMediaRange(address, 0, PDF_OPTIONS.rangeChunkSize));
  const task = getDocument({ range: transport, ...PDF_OPTIONS });
  // A piece that cannot be read ends the document: the reader shows its refusal instead of waiting.
  transport.failed = () => void task.destroy();
  const pdf = await task.promise;
  if (!pdfPageCountAllowed(pdf.numPages)) {
    await pdf.destroy().catch(() => undefined);
    return null;
  }
  return pdf;
}

/** The first page's height over its width, the shape every page stands in until it is drawn: most documents
 *  have pages of one size, so the pages keep their places as they are drawn and the scroll position its
 *  meaning (End stays at the end). An A4 page's when the first page cannot be read. */
export async function firstPageRatio(pdf: PDFDocumentProxy): Promise<number> {
  try {
    const viewport = (await pdf.getPage(1)).getViewport({ scale: 1 });
    return viewport.width > 0 && viewport.height > 0 ? viewport.height / viewport.width : PDF_DEFAULT_PAGE_RATIO;
  } catch {
    return PDF_DEFAULT_PAGE_RATIO;
  }
}
