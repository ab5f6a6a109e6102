// The strip over the room while another program's window is docked into the world: whether the window
// is docked yet, the poster's title and the three ways out. The docking flow itself belongs to the
// program portal; this bar only shows its state and hands the choices back.

import { CircleCheck, LoaderCircle } from "lucide-react";
import type { Ref } from "react";

import { say } from "../common/say";
import "./cards.css";
import "./programBar.css";

export interface ProgramWindowBarState {
  posterId: string;
  title: string;
  sessionId: string | null;
  /** The window is docked. */
  ready: boolean;
  /** An action runs. */
  busy: boolean;
}

export interface ProgramWindowBarProps {
  bar: ProgramWindowBarState;
  /** The docking measures the bar: the window goes below it. */
  barRef?: Ref<HTMLElement>;
  onBackToWorld(): void;
  onDetach(): void;
  onCloseProgram(): void;
}

export function ProgramWindowBar({ bar, barRef, onBackToWorld, onDetach, onCloseProgram }: ProgramWindowBarProps) {
  const off = bar.busy || !bar.ready;
  return (
    <section ref={barRef} className="vt-program-bar" aria-label={say("Native App Portal controls")}>
      <span className="vt-program-status" aria-hidden="true">
        {bar.ready ? <CircleCheck size={16} /> : <LoaderCircle size={16} className="vt-spin" />}
      </span>
      <span className="vt-program-title vt-plain-name">{bar.title.trim() || say("app.untitledPoster")}</span>
      <div role="group" className="vt-program-actions" aria-label={say("Program window actions")}>
        <button type="button" disabled={off} onClick={onBackToWorld}>
          {say("Back to world")}
        </button>
        <button type="button" disabled={off} onClick={onDetach}>
          {say("appPortal.detach")}
        </button>
        <button type="button" disabled={off} onClick={onCloseProgram}>
          {say("appPortal.closeProgram")}
        </button>
      </div>
    </section>
  );
}
