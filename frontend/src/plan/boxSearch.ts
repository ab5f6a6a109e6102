// The editor's box search: names containing the trimmed text, compared in lower case with Dutch rules.

export const BOX_SEARCH_LIMIT = 12;

export function boxSearch<T extends { name: string }>(boxes: readonly T[], text: string): T[] {
  const wanted = text.trim().toLocaleLowerCase("nl");
  if (wanted === "") return [];
  const found: T[] = [];
  for (const box of boxes) {
    if (box.name.toLocaleLowerCase("nl").includes(wanted)) found.push(box);
    if (found.length === BOX_SEARCH_LIMIT) break;
  }
  return found;
}
