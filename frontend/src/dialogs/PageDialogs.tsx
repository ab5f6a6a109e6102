// The dialogs a host without native ones asks the page to draw (the loopback host's "vantarel:dialog"
// event): a folder, file or save-as chooser over the core's folder listing, and a message box. Each is
// answered once through `answer_dialog`, with the chosen path or button, or with neither for a cancel.
// The core checks a chosen path as it checks one from a native dialog.

import { Ban, File, Folder } from "lucide-react";
import {
  useCallback,
  useEffect,
  useMemo,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactNode,
} from "react";

import { useTexts } from "../common/texts";
import type { FolderListingDto, ListedEntryDto, PageDialogRequest } from "../client/records";
import "./pageDialogs.css";
import { setDialogShown, type PageDialogServices } from "./pageDialogState";
import { useDialogFocus } from "./useDialogFocus";

export { PAGE_DIALOG_EVENT, type PageDialogServices } from "./pageDialogState";

/** The path of `name` inside the folder `folder`. */
export function childPath(folder: string, name: string): string {
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}

/** Whether a file name matches one of a filter's extensions, ignoring case. */
export function matchesFilter(name: string, extensions: readonly string[]): boolean {
  const lower = name.toLowerCase();
  return extensions.some((extension) => lower.endsWith(`.${extension.toLowerCase()}`));
}

/** Where choosing an entry leads: a link's real target, else the entry inside the listed folder. */
function entryPath(listing: FolderListingDto, entry: ListedEntryDto): string {
  return entry.linkTarget ?? childPath(listing.path, entry.name);
}

function errorText(error: unknown, message: (text: string) => string): string {
  if (typeof error === "object" && error !== null && "message" in error) {
    const text = (error as { message: unknown }).message;
    if (typeof text === "string") return message(text);
  }
  return message(String(error));
}

export function PageDialogHost({ services }: { services: PageDialogServices }) {
  const [queue, setQueue] = useState<PageDialogRequest[]>([]);
  useEffect(() => {
    let stop: (() => Promise<void>) | null = null;
    let ended = false;
    void services
      .listen((request) => setQueue((waiting) => [...waiting, request]))
      .then((unlisten) => {
        if (ended) void unlisten();
        else stop = unlisten;
      });
    return () => {
      ended = true;
      if (stop) void stop();
    };
  }, [services]);
  const current = queue[0];
  useEffect(() => {
    setDialogShown(current !== undefined);
    // The pointer is the user's again while a dialog asks.
    if (current && typeof document !== "undefined" && document.pointerLockElement) document.exitPointerLock();
  }, [current]);
  useEffect(() => () => setDialogShown(false), []);
  const answer = useCallback(
    (path: string | null, button: string | null) => {
      if (!current) return;
      setQueue((waiting) => waiting.slice(1));
      // A dialog the core no longer waits for (answered in another tab) closes here all the same.
      void services.answerDialog({ requestId: current.id, path, button }).catch(() => undefined);
    },
    [current, services],
  );
  if (!current) return null;
  if (current.kind === "message" || current.kind === "confirm")
    return <PageMessage key={current.id} request={current} onAnswer={(button) => answer(null, button)} />;
  return (
    <PageChooser
      key={current.id}
      request={current}
      listFolder={services.listFolder}
      onAnswer={(path) => answer(path, null)}
    />
  );
}

function PageMessage({ request, onAnswer }: { request: PageDialogRequest; onAnswer(button: string | null): void }) {
  const { t, message } = useTexts();
  const buttons: { label: string; answer: string }[] =
    request.buttons === "OkCancel"
      ? [
          { label: request.cancelLabel || t("pageDialog.cancel"), answer: "Cancel" },
          { label: request.okLabel || t("pageDialog.ok"), answer: "Ok" },
        ]
      : request.buttons === "YesNo"
        ? [
            { label: t("pageDialog.no"), answer: "No" },
            { label: t("pageDialog.yes"), answer: "Yes" },
          ]
        : request.buttons === "YesNoCancel"
          ? [
              { label: t("pageDialog.cancel"), answer: "Cancel" },
              { label: t("pageDialog.no"), answer: "No" },
              { label: t("pageDialog.yes"), answer: "Yes" },
            ]
          : [{ label: t("pageDialog.ok"), answer: "Ok" }];
  const title = request.title ? message(request.title) : "Vantarel";
  // The copy happens here, in the user's click, which is what lets a page write to the clipboard.
  const choose = async (answer: string) => {
    if (answer !== "Ok" || !request.copyText) return onAnswer(answer);
    try {
      await navigator.clipboard.writeText(request.copyText);
      onAnswer("Copied");
    } catch {
      onAnswer("Ok");
    }
  };
  return (
    <DialogLayer label={title} onCancel={() => onAnswer(null)}>
      <h2>{title}</h2>
      <p className="vt-page-message-text">{request.text}</p>
      <div className="vt-actions">
        {buttons.map((button, index) => (
          <button
            key={button.answer}
            type="button"
            className={index === buttons.length - 1 ? "vt-primary" : undefined}
            autoFocus={index === buttons.length - 1}
            onClick={() => void choose(button.answer)}
          >
            {button.label}
          </button>
        ))}
      </div>
    </DialogLayer>
  );
}

function DialogLayer({
  label,
  onCancel,
  children,
  className,
}: {
  label: string;
  onCancel(): void;
  children: ReactNode;
  className?: string;
}) {
  // Escape cancels; keys typed here never reach the room behind.
  const onKeyDown = (event: ReactKeyboardEvent) => {
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      onCancel();
    }
  };
  // The keys go to the dialog from the start: Escape cancels, and Enter cannot press a button under it.
  const card = useDialogFocus<HTMLElement>();
  return (
    <div className="vt-page-dialog-layer" onKeyDown={onKeyDown} onKeyUp={(event) => event.stopPropagation()}>
      <section
        ref={card}
        className={["vt-dialog", "vt-page-dialog", className].filter(Boolean).join(" ")}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        {children}
      </section>
    </div>
  );
}

function PageChooser({
  request,
  listFolder,
  onAnswer,
}: {
  request: PageDialogRequest;
  listFolder: PageDialogServices["listFolder"];
  onAnswer(path: string | null): void;
}) {
  const { t, message } = useTexts();
  const [listing, setListing] = useState<FolderListingDto | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [showHidden, setShowHidden] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const [fileName, setFileName] = useState(request.suggestedName);
  const [filterIndex, setFilterIndex] = useState(0);
  const [replacing, setReplacing] = useState<string | null>(null);
  const saving = request.kind === "saveFile";
  const picksFolder = request.kind === "folder";

  const open = useCallback(
    async (path: string | null, hidden: boolean) => {
      setFailure(null);
      try {
        const next = await listFolder({ path, showHidden: hidden });
        setListing(next);
        setSelected(null);
        setReplacing(null);
      } catch (error) {
        setFailure(errorText(error, message));
      }
    },
    [listFolder, message],
  );
  useEffect(() => {
    void open(request.startFolder ?? null, false);
    // The start folder is read once, when the chooser opens.
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const filter = request.filters[filterIndex];
  const entries = useMemo(
    () =>
      (listing?.entries ?? []).filter(
        (entry) => entry.kind !== "file" || (!picksFolder && (!filter || matchesFilter(entry.name, filter.extensions))),
      ),
    [listing, filter, picksFolder],
  );
  const selectedEntry = entries.find((entry) => entry.name === selected) ?? null;

  const defaultTitle = picksFolder
    ? t("pageDialog.chooseAFolder")
    : saving
      ? t("pageDialog.saveAs")
      : t("pageDialog.chooseAFile");
  const title = request.title ? message(request.title) : defaultTitle;

  const enter = (entry: ListedEntryDto) => {
    if (!listing || !entry.choosable) return;
    if (entry.kind === "folder") void open(entryPath(listing, entry), showHidden);
    else if (entry.kind === "file" && !saving) onAnswer(entryPath(listing, entry));
    else if (entry.kind === "file" && saving) setFileName(entry.name);
  };

  const saveName = fileName.trim();
  const confirmSave = (force: boolean) => {
    if (!listing || saveName === "" || saveName.includes("/")) return;
    const existing = listing.entries.find((entry) => entry.name === saveName);
    if (existing && existing.kind === "folder") {
      void open(entryPath(listing, existing), showHidden);
      return;
    }
    if (existing && !force) {
      setReplacing(saveName);
      return;
    }
    onAnswer(childPath(listing.path, saveName));
  };

  const choose = () => {
    if (!listing) return;
    if (saving) return confirmSave(false);
    if (picksFolder) {
      const folder =
        selectedEntry && selectedEntry.kind === "folder" ? entryPath(listing, selectedEntry) : listing.path;
      return onAnswer(folder);
    }
    if (selectedEntry && selectedEntry.kind === "file") onAnswer(entryPath(listing, selectedEntry));
    else if (selectedEntry && selectedEntry.kind === "folder") enter(selectedEntry);
  };
  const canChoose =
    listing !== null &&
    (saving
      ? saveName !== "" && !saveName.includes("/")
      : picksFolder || (selectedEntry !== null && selectedEntry.choosable));
  const chooseLabel = saving ? t("pageDialog.save") : picksFolder ? t("pageDialog.chooseFolder") : t("pageDialog.open");

  return (
    <DialogLayer label={title} onCancel={() => onAnswer(null)} className="vt-page-chooser">
      <h2>{title}</h2>
      <nav className="vt-page-chooser-places" aria-label={t("pageDialog.places")}>
        <button type="button" disabled={!listing} onClick={() => listing && void open(listing.documents, showHidden)}>
          {t("pageDialog.documents")}
        </button>
        <button type="button" disabled={!listing} onClick={() => listing && void open(listing.home, showHidden)}>
          {t("pageDialog.home")}
        </button>
        <button
          type="button"
          disabled={!listing?.parent}
          onClick={() => listing?.parent && void open(listing.parent, showHidden)}
        >
          {t("pageDialog.up")}
        </button>
        <label className="vt-page-chooser-hidden">
          <input
            type="checkbox"
            checked={showHidden}
            onChange={(event) => {
              setShowHidden(event.target.checked);
              void open(listing?.path ?? request.startFolder ?? null, event.target.checked);
            }}
          />
          {t("pageDialog.showHidden")}
        </label>
      </nav>
      <p className="vt-page-chooser-location" aria-label={t("pageDialog.location")}>
        {listing?.path ?? ""}
      </p>
      {failure && <p role="alert">{failure}</p>}
      <ul className="vt-page-chooser-entries" role="listbox" aria-label={listing?.path ?? title}>
        {!listing && !failure && <li className="vt-page-chooser-note">{t("pageDialog.loading")}</li>}
        {listing && entries.length === 0 && <li className="vt-page-chooser-note">{t("pageDialog.emptyFolder")}</li>}
        {entries.map((entry) => {
          const note =
            entry.kind === "other"
              ? entry.linkText
                ? t("pageDialog.brokenLink", { target: entry.linkText })
                : t("pageDialog.notChoosable")
              : entry.linkTarget
                ? t("pageDialog.linkTo", { target: entry.linkTarget })
                : null;
          return (
            <li
              key={entry.name}
              role="option"
              aria-selected={selected === entry.name}
              aria-disabled={!entry.choosable}
              className={`vt-page-chooser-entry vt-page-chooser-${entry.kind}`}
              data-name={entry.name}
              onClick={() => {
                if (!entry.choosable) return;
                setSelected(entry.name);
                if (saving && entry.kind === "file") setFileName(entry.name);
              }}
              onDoubleClick={() => enter(entry)}
            >
              <span className="vt-page-chooser-icon" aria-hidden="true">
                {entry.kind === "folder" ? (
                  <Folder size={14} />
                ) : entry.kind === "file" ? (
                  <File size={14} />
                ) : (
                  <Ban size={14} />
                )}
              </span>
              <span className="vt-page-chooser-name">{entry.name}</span>
              {note && <span className="vt-page-chooser-link">{note}</span>}
            </li>
          );
        })}
        {listing?.truncated && (
          <li className="vt-page-chooser-note">{t("pageDialog.truncated", { count: listing.entries.length })}</li>
        )}
      </ul>
      {saving && (
        <label className="vt-page-chooser-field">
          {t("pageDialog.fileName")}
          <input
            type="text"
            value={fileName}
            onChange={(event) => {
              setFileName(event.target.value);
              setReplacing(null);
            }}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                confirmSave(false);
              }
            }}
          />
        </label>
      )}
      {request.filters.length > 0 && !picksFolder && (
        <label className="vt-page-chooser-field">
          {t("pageDialog.fileType")}
          <select value={filterIndex} onChange={(event) => setFilterIndex(Number(event.target.value))}>
            {request.filters.map((option, index) => (
              <option key={option.name} value={index}>
                {`${message(option.name)} (${option.extensions.map((extension) => `*.${extension}`).join(", ")})`}
              </option>
            ))}
          </select>
        </label>
      )}
      {replacing && (
        <div className="vt-page-chooser-replace" role="alert">
          <p>{t("pageDialog.replaceQuestion", { name: replacing })}</p>
          <button type="button" className="vt-primary" onClick={() => confirmSave(true)}>
            {t("pageDialog.replace")}
          </button>
        </div>
      )}
      <div className="vt-actions">
        <button type="button" onClick={() => onAnswer(null)}>
          {t("pageDialog.cancel")}
        </button>
        <button type="button" className="vt-primary" disabled={!canChoose} onClick={choose}>
          {chooseLabel}
        </button>
      </div>
    </DialogLayer>
  );
}
