// What opens over a shown internet world: a file's content, a poster, the read-only map, the global
// settings, help, and quick search. Help, posters and search load on first use.

import { lazy, Suspense, useMemo } from "react";

import type { PreferencesDto } from "../client/records";
import type { ViewedPoster } from "../readers/PosterViewer";
import { useTexts } from "../common/texts";
import { ContentViewer } from "./ContentViewer";
import { OnlineGlobalSettings, type GlobalSetters } from "./OnlineGlobalSettings";
import { ReadOnlyMap } from "./ReadOnlyMap";
import type { InternetSession } from "./types";
import type { InternetViewerController, ViewerState } from "./viewerController";
import { quickSearchItems } from "./viewerRules";

const HelpPage = lazy(() => import("../help/HelpPage"));
const PosterViewer = lazy(() => import("../readers/PosterViewer"));
const QuickSearch = lazy(() => import("../search/QuickSearch"));

export function ViewerOverlays({
  state,
  session,
  controller,
  preferences,
  setters,
}: {
  state: ViewerState;
  session: InternetSession;
  controller: InternetViewerController;
  preferences: PreferencesDto;
  setters: GlobalSetters;
}) {
  const texts = useTexts();
  const items = useMemo(
    () => (state.panel === "quickSearch" ? quickSearchItems(session, state.folder, texts) : []),
    [session, state.folder, state.panel, texts],
  );
  const closePanel = () => controller.closePanel();
  return (
    <>
      {state.content && (
        <ContentViewer
          content={state.content.content}
          saving={state.saving}
          onDownload={() => void controller.download()}
          onClose={() => controller.closeContent()}
        />
      )}
      {state.poster && (
        <Suspense fallback={null}>
          <PosterViewer
            poster={state.poster as unknown as ViewedPoster}
            publicWorld
            onClose={() => controller.closePoster()}
          />
        </Suspense>
      )}
      {state.panel === "map" && (
        <ReadOnlyMap
          session={session}
          pose={state.mapPose}
          labelsEnabled={preferences.graphics?.labelsEnabled ?? true}
          onClose={closePanel}
          keys={controller}
        />
      )}
      {state.panel === "settings" && (
        <OnlineGlobalSettings preferences={preferences} setters={setters} onClose={closePanel} />
      )}
      {(state.panel === "help" || state.panel === "helpCompact") && (
        <Suspense fallback={null}>
          <HelpPage compact={state.panel === "helpCompact"} onClose={closePanel} />
        </Suspense>
      )}
      {state.panel === "quickSearch" && (
        <Suspense fallback={null}>
          <QuickSearch
            items={items}
            onActivate={(item) => controller.activateSearchItem(item)}
            onOpenPublicAddress={(address) =>
              controller.activateSearchItem({
                id: `address:${address}`,
                kind: "Internet world",
                label: address,
                detail: "",
                keywords: "",
                action: { type: "internet_world", address },
              })
            }
            onClose={closePanel}
          />
        </Suspense>
      )}
    </>
  );
}
