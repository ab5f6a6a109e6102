// The full help (F1) and the brief keyboard reference (H): a page over the room, loaded on demand.

import "../client/screenTexts";
import { useEffect, useRef } from "react";

import { translate } from "../client";
import { BRIEF_SECTION_COUNT, HELP_SECTIONS } from "./helpSections";
import { useTexts } from "../common/texts";
import "./keycaps.css";

export interface HelpPageProps {
  compact: boolean;
  onClose(): void;
}

export default function HelpPage({ compact, onClose }: HelpPageProps) {
  const { message } = useTexts();
  const back = useRef<HTMLButtonElement>(null);
  useEffect(() => back.current?.focus(), []);

  const sections = compact ? HELP_SECTIONS.slice(0, BRIEF_SECTION_COUNT) : HELP_SECTIONS;
  return (
    <div
      className="vt-help"
      role="dialog"
      aria-modal="true"
      aria-label={translate("helpPage.help")}
      data-panel={compact ? "helpCompact" : "help"}
    >
      <header className="vt-help-head">
        <h1>{translate("helpPage.help")}</h1>
        <button ref={back} type="button" className="vt-primary" onClick={onClose}>
          {translate("helpPage.backToTheWorld")}
        </button>
      </header>
      <section className="vt-help-intro">
        <p className="vt-eyebrow">{translate("helpPage.quickReference")}</p>
        <p>{translate("helpPage.introduction")}</p>
        <kbd className="vt-keycap">{compact ? "H" : "F1"}</kbd>
      </section>
      <div className="vt-help-sections">
        {sections.map((section) => (
          <section key={section.title} className="vt-help-section">
            <p className="vt-eyebrow">{message(section.eyebrow)}</p>
            <h2>{message(section.title)}</h2>
            <dl>
              {section.rows.map(({ input, description }) => (
                <div key={`${input}|${description}`} className="vt-help-row">
                  <dt>
                    <kbd className="vt-keycap">{message(input)}</kbd>
                  </dt>
                  <dd>{message(description)}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
        {!compact && (
          <section className="vt-help-section vt-help-safety">
            <p className="vt-eyebrow">{translate("helpPage.safetyBoundary")}</p>
            <h2>{translate("helpPage.yourExistingFilesRemainReadOnly")}</h2>
            <p>
              {translate("helpPage.recoloringMovingUnpackingOrRemovingAnExternalReference")}
              <strong>{translate("helpPage.documentsVantarel")}</strong>
              {translate("helpPage.andAreValidatedByTheDesktopCore")}
            </p>
          </section>
        )}
        {!compact && (
          <section className="vt-help-section vt-help-technical">
            <p className="vt-eyebrow">{translate("helpPage.technicalDetails")}</p>
            <p>{translate("helpPage.useTheseControlsToNavigateOrganizeReferencesBuild")}</p>
          </section>
        )}
      </div>
    </div>
  );
}
