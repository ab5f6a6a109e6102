// The program's mark: a box standing in a room's corner. "dark" is drawn for dark backgrounds.
export function Logo({ tone }: { tone: "dark" | "light" }) {
  const stroke = tone === "dark" ? "#f4f1ea" : "#1f2a36";
  return (
    <svg className="vt-logo" width="56" height="56" viewBox="0 0 64 64" aria-hidden="true">
      <path d="M8 50 L32 58 L56 50 L56 18 L32 10 L8 18 Z" fill="none" stroke={stroke} strokeWidth="3" />
      <path d="M8 18 L32 26 L56 18 M32 26 L32 58" fill="none" stroke={stroke} strokeWidth="3" />
      <rect x="36" y="36" width="12" height="12" fill="#d9a441" />
    </svg>
  );
}
