// The panel under a world of the world selector: copy it, export it, set its password, or delete it. Each
// sends its action only when its fields keep their rules.

import { CopyPanel } from "./CopyPanel";
import { DeletePanel } from "./DeletePanel";
import { ExportPanel } from "./ExportPanel";
import { SecurityPanel } from "./SecurityPanel";
import type { PanelProps } from "./worldFields";

export function WorldPanel(props: PanelProps) {
  switch (props.panel.kind) {
    case "copy":
      return <CopyPanel {...props} />;
    case "security":
      return <SecurityPanel {...props} />;
    case "export":
      return <ExportPanel {...props} />;
    case "delete":
      return <DeletePanel {...props} />;
  }
}
