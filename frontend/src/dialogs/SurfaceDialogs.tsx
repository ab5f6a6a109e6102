// The two small surface dialogs: the ceiling's style and tint, and the colours of both sides of a
// window section (which carries no poster).

import { useState, type FormEvent } from "react";

import { HexColorInput } from "../client/HexColorInput";
import { useTexts } from "../common/texts";
import type { PlanSegmentDto, WorldDto } from "../store/records";
import { ModalFrame } from "./ModalFrame";
import { sideLabelKey, type WallSide } from "./roomDialogRules";
import { CeilingStylePicker } from "./SurfacePickers";

export function CeilingDialog({
  world,
  busy,
  onSave,
  onClose,
}: {
  world: Pick<WorldDto, "ceilingColor" | "ceilingStyle">;
  busy: boolean;
  onSave(color: string, style: string): Promise<boolean>;
  onClose(): void;
}) {
  const { t } = useTexts();
  const [color, setColor] = useState(world.ceilingColor);
  const [style, setStyle] = useState<string>(world.ceilingStyle);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (await onSave(color, style)) onClose();
  };
  return (
    <ModalFrame
      label={t("roomDialogs.ceilingSurface")}
      eyebrow={t("roomDialogs.currentWorld")}
      title={t("roomDialogs.changeCeilingColor")}
      onClose={onClose}
    >
      <form className="vt-dialog-form" onSubmit={submit}>
        <p>{t("roomDialogs.chooseAStyleAndTintForTheCompleteCeiling")}</p>
        <CeilingStylePicker value={style} onChange={setStyle} color={color} disabled={busy} />
        <div className="vt-field">
          <span>{t("roomDialogs.ceilingColor")}</span>
          <HexColorInput label={t("roomDialogs.ceilingColor")} value={color} onChange={setColor} disabled={busy} />
        </div>
        <div className="vt-actions">
          <button type="submit" className="vt-primary" disabled={busy}>
            {t("roomDialogs.saveCeilingSurface")}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}

/** The two side colour fields of a wall: the clicked side first. */
export function WallSideColors({
  segment,
  side,
  negative,
  positive,
  onChange,
  disabled,
}: {
  segment: Pick<PlanSegmentDto, "orientation">;
  side: WallSide;
  negative: string;
  positive: string;
  onChange(negative: string, positive: string): void;
  disabled?: boolean;
}) {
  const { t } = useTexts();
  const other: WallSide = side === "negative" ? "positive" : "negative";
  const colorOf = (s: WallSide) => (s === "negative" ? negative : positive);
  const set = (s: WallSide, color: string) =>
    s === "negative" ? onChange(color, positive) : onChange(negative, color);
  const field = (s: WallSide, key: string) => {
    const label = t(key, { value0: t(sideLabelKey(segment.orientation, s)) });
    return (
      <div className="vt-field" data-side={s}>
        <span>{label}</span>
        <HexColorInput label={label} value={colorOf(s)} onChange={(c) => set(s, c)} disabled={disabled} />
      </div>
    );
  };
  return (
    <>
      {field(side, "roomDialogs.valueCurrentSide")}
      {field(other, "roomDialogs.valueOtherOutside")}
    </>
  );
}

export function WindowWallDialog({
  segment,
  side,
  busy,
  onSave,
  onClose,
}: {
  segment: PlanSegmentDto;
  side: WallSide;
  busy: boolean;
  onSave(negative: string, positive: string): Promise<boolean>;
  onClose(): void;
}) {
  const { t } = useTexts();
  const [colors, setColors] = useState({ negative: segment.negativeColor, positive: segment.positiveColor });
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (await onSave(colors.negative, colors.positive)) onClose();
  };
  return (
    <ModalFrame
      label={t("roomDialogs.wallAppearance")}
      eyebrow={t("roomDialogs.windowWall")}
      title={t("roomDialogs.wallColors")}
      onClose={onClose}
    >
      <form className="vt-dialog-form" onSubmit={submit}>
        <p>{t("roomDialogs.postersCanOnlyBePlacedOnUninterruptedSolid")}</p>
        <WallSideColors
          segment={segment}
          side={side}
          negative={colors.negative}
          positive={colors.positive}
          onChange={(negative, positive) => setColors({ negative, positive })}
          disabled={busy}
        />
        <div className="vt-actions">
          <button type="submit" className="vt-primary" disabled={busy}>
            {t("roomDialogs.saveBothWallSides")}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}
