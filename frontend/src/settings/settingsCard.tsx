// What the settings page's cards share: the card frame, the slider that saves at the end of a gesture, and
// the form submit that runs its save.

import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";

import type { InterfaceStore } from "../store/interfaceState";
import { GestureSaver } from "./gestureSaver";

export interface SettingsCardProps {
  store: InterfaceStore;
}

/** A form's submit handler that runs `run` instead of the browser's submit. */
export function submitted(run: () => void) {
  return (event: FormEvent) => {
    event.preventDefault();
    run();
  };
}

export function Card({
  kicker,
  title,
  intro,
  children,
}: {
  kicker: string;
  title: string;
  intro?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="vt-settings-card" aria-label={title}>
      <small>{kicker}</small>
      <h2>{title}</h2>
      {intro && <p>{intro}</p>}
      {children}
    </section>
  );
}

/** A range slider that saves once when the pointer or key is released. */
export function GestureSlider(props: {
  label: (value: number) => string;
  value: number;
  min: number;
  max: number;
  step: number;
  disabled?: boolean;
  save(value: number): Promise<unknown>;
  name: string;
}) {
  const [value, setValue] = useState(props.value);
  const held = useRef(false);
  // Made once; it saves through the latest props.
  const latest = useRef(props);
  latest.current = props;
  const [saver] = useState(() => new GestureSaver((v) => latest.current.save(v), props.value));
  useEffect(() => {
    saver.stored(props.value);
    if (!held.current) setValue(props.value);
  }, [props.value, saver]);
  const end = (event: { currentTarget: HTMLInputElement }) => {
    held.current = false;
    saver.commit(Number(event.currentTarget.value));
  };
  return (
    <label className="vt-settings-field">
      <span>{props.label(value)}</span>
      <input
        type="range"
        name={props.name}
        min={props.min}
        max={props.max}
        step={props.step}
        value={value}
        disabled={props.disabled}
        onPointerDown={() => (held.current = true)}
        onKeyDown={() => (held.current = true)}
        onChange={(event) => setValue(Number(event.target.value))}
        onPointerUp={end}
        onKeyUp={end}
      />
    </label>
  );
}
