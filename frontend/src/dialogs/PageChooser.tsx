// The page's folder, file or save-as chooser over the core's folder listing: places to jump to, the
// folder's entries, the name to save under, the file type, and the question before replacing a file.

import { useRef } from "react";

import { useTexts } from "../common/texts";
import type { PageDialogRequest } from "../client/records";
import { DialogLayer } from "./DialogLayer";
import type { PageDialogServices } from "./pageDialogState";
import { PageChooserEntries } from "./PageChooserEntries";
import { usePageChooser } from "./usePageChooser";

export function PageChooser({
  request,
  listFolder,
  onAnswer,
}: {
  request: PageDialogRequest;
  listFolder: PageDialogServices["listFolder"];
  onAnswer(path: string | null): void;
}) {
  const { t, message } = useTexts();
  const chooser = usePageChooser(request, listFolder, onAnswer);
  const { listing, saving, picksFolder } = chooser;
  // Enter in the name to save under saves.
  const nameField = useRef<HTMLInputElement>(null);
  const submitName = (event: { target: EventTarget | null }) => {
    if (!saving || event.target !== nameField.current) return false;
    chooser.confirmSave(false);
    return true;
  };

  const defaultTitle = picksFolder
    ? t("pageDialog.chooseAFolder")
    : saving
      ? t("pageDialog.saveAs")
      : t("pageDialog.chooseAFile");
  const title = request.title ? message(request.title) : defaultTitle;
  const chooseLabel = saving ? t("pageDialog.save") : picksFolder ? t("pageDialog.chooseFolder") : t("pageDialog.open");

  return (
    <DialogLayer label={title} onCancel={() => onAnswer(null)} onSubmit={submitName} className="vt-page-chooser">
      <h2>{title}</h2>
      <nav className="vt-page-chooser-places" aria-label={t("pageDialog.places")}>
        <button type="button" disabled={!listing} onClick={() => listing && chooser.go(listing.documents)}>
          {t("pageDialog.documents")}
        </button>
        <button type="button" disabled={!listing} onClick={() => listing && chooser.go(listing.home)}>
          {t("pageDialog.home")}
        </button>
        <button type="button" disabled={!listing?.parent} onClick={() => listing?.parent && chooser.go(listing.parent)}>
          {t("pageDialog.up")}
        </button>
        <label className="vt-page-chooser-hidden">
          <input
            type="checkbox"
            checked={chooser.showHidden}
            onChange={(event) => chooser.toggleHidden(event.target.checked)}
          />
          {t("pageDialog.showHidden")}
        </label>
      </nav>
      <p className="vt-page-chooser-location" aria-label={t("pageDialog.location")}>
        {listing?.path ?? ""}
      </p>
      {chooser.failure && <p role="alert">{chooser.failure}</p>}
      <PageChooserEntries
        listing={listing}
        entries={chooser.entries}
        failed={chooser.failure !== null}
        selected={chooser.selected}
        label={listing?.path ?? title}
        onSelect={chooser.select}
        onEnter={chooser.enter}
      />
      {saving && (
        <label className="vt-page-chooser-field">
          {t("pageDialog.fileName")}
          <input
            ref={nameField}
            type="text"
            value={chooser.fileName}
            onChange={(event) => chooser.typeName(event.target.value)}
          />
        </label>
      )}
      {request.filters.length > 0 && !picksFolder && (
        <label className="vt-page-chooser-field">
          {t("pageDialog.fileType")}
          <select value={chooser.filterIndex} onChange={(event) => chooser.setFilterIndex(Number(event.target.value))}>
            {request.filters.map((option, index) => (
              <option key={option.name} value={index}>
                {`${message(option.name)} (${option.extensions.map((extension) => `*.${extension}`).join(", ")})`}
              </option>
            ))}
          </select>
        </label>
      )}
      {chooser.replacing && (
        <div className="vt-page-chooser-replace" role="alert">
          <p>{t("pageDialog.replaceQuestion", { name: chooser.replacing })}</p>
          <button type="button" className="vt-primary" onClick={() => chooser.confirmSave(true)}>
            {t("pageDialog.replace")}
          </button>
        </div>
      )}
      <div className="vt-actions">
        <button type="button" onClick={() => onAnswer(null)}>
          {t("pageDialog.cancel")}
        </button>
        <button type="button" className="vt-primary" disabled={!chooser.canChoose} onClick={chooser.choose}>
          {chooseLabel}
        </button>
      </div>
    </DialogLayer>
  );
}
