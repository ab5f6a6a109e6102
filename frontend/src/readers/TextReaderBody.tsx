// What the text reader shows of its document: a note for an empty file, the editor, the Markdown preview
// (raw HTML skipped, only safe links opened, images named but not loaded), or the source as it is.

import ReactMarkdown, { type Components } from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";

import { useTexts } from "../common/texts";
import { shownName } from "../client/shownNames";
import type { TextDocumentDto } from "../client/workspaceRecords";
import { safeDocumentLinkUrl } from "./documentRules";
import type { ViewMode } from "./useTextEditing";

const LINK_TOOLTIP = "Links are shown as text and are not opened from the document reader.";

function MarkdownPreview({ content, onOpenLink }: { content: string; onOpenLink?: (url: string) => void }) {
  const { message } = useTexts();
  const components: Components = {
    a: ({ href, children }) => {
      const safe = onOpenLink && href ? safeDocumentLinkUrl(href) : null;
      if (safe)
        return (
          <a
            href={safe}
            onClick={(event) => {
              event.preventDefault();
              onOpenLink!(safe);
            }}
          >
            {children}
          </a>
        );
      return (
        <span className="vt-doc-link-text" title={message(LINK_TOOLTIP)}>
          {children}
        </span>
      );
    },
    img: ({ alt }) => (
      <span className="vt-doc-image-text">
        {message("Image not loaded")}
        {alt ? `: ${alt}` : ""}
      </span>
    ),
  };
  return (
    <div className="vt-reader-markdown">
      <ReactMarkdown remarkPlugins={[remarkGfm, remarkBreaks]} skipHtml components={components}>
        {content}
      </ReactMarkdown>
    </div>
  );
}

export function TextReaderBody({
  document,
  mode,
  editing,
  edited,
  onEdit,
  onSelect,
  onOpenLink,
}: {
  document: TextDocumentDto;
  mode: ViewMode;
  editing: boolean;
  edited: string;
  onEdit(text: string): void;
  onSelect(start: number | null, end: number | null): void;
  onOpenLink?(url: string): void;
}) {
  const { message } = useTexts();
  const empty = !editing && document.content.trim() === "";
  if (empty) return <p>{message("This file is empty.")}</p>;
  if (editing)
    return (
      <textarea
        className="vt-reader-editor"
        aria-label={message("Edit contents of {{value0}}").replace("{{value0}}", shownName(document.name))}
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        value={edited}
        onChange={(event) => onEdit(event.target.value)}
        onSelect={(event) => onSelect(event.currentTarget.selectionStart, event.currentTarget.selectionEnd)}
      />
    );
  if (mode === "preview" && document.format === "markdown")
    return <MarkdownPreview content={document.content} onOpenLink={onOpenLink} />;
  return (
    <pre
      className="vt-reader-source"
      aria-label={message("Contents of {{value0}}").replace("{{value0}}", shownName(document.name))}
    >
      {document.content}
    </pre>
  );
}
