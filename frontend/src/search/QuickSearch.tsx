// The F3 dialog: finds anything of the shown world (boxes, posters, other worlds, the opened box's
// entries) and turns a typed public web address into an internet world. It never contacts an address.

import "../client/screenTexts";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";

import { say } from "../common/say";
import { useTexts } from "../common/texts";
import { searchResults, type SearchItem } from "./searchRules";
import "./quickSearch.css";

export interface QuickSearchProps {
  items: readonly SearchItem[];
  /** A found box, poster, world or entry was chosen. */
  onActivate(item: SearchItem): void;
  /** The typed public address was chosen: enter its internet world. */
  onOpenPublicAddress(address: string): void;
  onClose(): void;
}

export default function QuickSearch({ items, onActivate, onOpenPublicAddress, onClose }: QuickSearchProps) {
  const { t, message } = useTexts();
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  const results = useMemo(() => searchResults(items, query, say), [items, query]);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const activate = (result: SearchItem | undefined) => {
    if (!result) return;
    if (result.action?.type === "internet_world") onOpenPublicAddress(result.action.address);
    else onActivate(result);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const count = results.length;
    switch (event.key) {
      case "Escape":
        event.preventDefault();
        onClose();
        return;
      case "F3":
        event.preventDefault();
        event.currentTarget.select();
        return;
      case "ArrowDown":
      case "ArrowUp":
        event.preventDefault();
        if (count === 0) return setActive(0);
        setActive((current) => (current + (event.key === "ArrowDown" ? 1 : -1) + count) % count);
        return;
      case "Enter":
        event.preventDefault();
        activate(results[Math.min(active, count - 1)]);
        return;
    }
  };

  const trimmed = query.trim();
  return (
    <div
      className="vt-search-backdrop"
      data-panel="quickSearch"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <section className="vt-search" role="dialog" aria-modal="true" aria-labelledby="vt-search-title">
        <header className="vt-search-head">
          <div>
            <p className="vt-eyebrow">{t("quickSearch.quickNavigation")}</p>
            <h2 id="vt-search-title">{t("quickSearch.searchAndOpen")}</h2>
          </div>
          <kbd>{t("quickSearch.f3")}</kbd>
        </header>
        <input
          ref={field}
          className="vt-search-field"
          type="search"
          aria-label={t("quickSearch.searchTheCurrentVantarelContext")}
          placeholder={t("quickSearch.searchHereOrTypeAPublicWebsite")}
          autoComplete="off"
          spellCheck={false}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setActive(0);
          }}
          onKeyDown={onKeyDown}
        />
        {results.length === 0 ? (
          <p className="vt-search-empty">
            {t("quickSearch.noAccessibleItemInThisWorldMatches")}
            {trimmed}
            {message("”.")}
          </p>
        ) : (
          <ul className="vt-search-results" role="listbox" aria-label={t("quickSearch.searchResults")}>
            {results.map((result, index) => (
              <li
                key={result.id}
                role="option"
                aria-selected={index === active}
                data-result-id={result.id}
                className={`vt-search-result${index === active ? " active" : ""}${result.unavailable ? " unavailable" : ""}`}
                onMouseEnter={() => setActive(index)}
                onClick={() => activate(result)}
              >
                <span className="vt-search-kind">
                  {result.action ? t("quickSearch.onlineNumberD") : message(result.kind)}
                </span>
                <span className="vt-search-text">
                  <span className="vt-search-label">{result.label}</span>
                  <small>{result.detail}</small>
                </span>
                {result.unavailable && <span className="vt-search-status">{result.unavailable}</span>}
                <span aria-hidden="true">↵</span>
              </li>
            ))}
          </ul>
        )}
        <footer className="vt-search-hints">
          <span>{t("quickSearch.choose")}</span>
          <span>{t("quickSearch.enterGoAndOpen")}</span>
          <span>{t("quickSearch.escClose")}</span>
        </footer>
      </section>
    </div>
  );
}
