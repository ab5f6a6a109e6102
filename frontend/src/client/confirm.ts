// The confirmation prompt asked before destructive actions.

import { bridge } from "./bridge";
import { translate, type CatalogKey, type PlaceholderValues } from "./catalog";
import { report } from "./diagnostics";

/** Asks the catalog question with OK and Cancel; true only when the user chose OK. Inside the desktop
 *  window the shell's message box asks; in a plain browser its own confirm box does. */
export async function confirmAction(key: CatalogKey | (string & {}), values?: PlaceholderValues): Promise<boolean> {
  const text = translate(key, values);
  const b = bridge();
  if (b?.message) {
    try {
      const answer = await b.message(text, { title: "Vantarel", kind: "warning", buttons: "OkCancel" });
      return answer === "Ok" || answer === "Yes";
    } catch (error) {
      report("frontend.dialog", "confirm_action", error);
      return false;
    }
  }
  if (typeof window === "undefined" || typeof window.confirm !== "function") return false;
  try {
    return window.confirm(text);
  } catch (error) {
    report("frontend.dialog", "confirm_action", error);
    return false;
  }
}
