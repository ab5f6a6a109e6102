// Pieces of a media file read with HTTP range requests from the media schemes, checked against what
// was asked: a reader never takes a short, shifted or unmeasured answer for the bytes it wanted.

/** One piece of a media file, and the file's whole length. */
export interface MediaRange {
  bytes: Uint8Array;
  total: number;
}

/**
 * The bytes [begin, end) of a media address (end is cut to the file's length); rejects when the answer is
 * not exactly that piece of a file of a known length.
 */
export async function fetchMediaRange(
  address: string,
  begin: number,
  end: number,
  fetcher: typeof fetch = fetch,
): Promise<MediaRange> {
  const response = await fetcher(address, {
    headers: { Range: `bytes=${begin}-${end - 1}` },
    cache: "no-store",
    credentials: "omit",
  });
  const bytes = new Uint8Array(await response.arrayBuffer());
  let first = 0;
  let total: number;
  if (response.status === 206) {
    const range = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(response.headers.get("Content-Range") ?? "");
    if (!range) throw new Error("The partial answer names no range.");
    first = Number(range[1]);
    total = Number(range[3]);
    if (Number(range[2]) - first + 1 !== bytes.length) throw new Error("The partial answer is not its range.");
  } else if (response.status === 200) {
    total = bytes.length; // the whole file
  } else {
    throw new Error(`The media answer was ${response.status}.`);
  }
  if (!Number.isSafeInteger(total) || total <= 0) throw new Error("The file's length is unknown.");
  if (begin >= total) throw new Error("The piece lies beyond the file's end.");
  const wanted = Math.min(end, total) - begin;
  if (first > begin || first + bytes.length < begin + wanted) throw new Error("The answer misses the range.");
  return { bytes: bytes.subarray(begin - first, begin - first + wanted), total };
}
