import { Logo } from "../common/Logo";
import { useTexts } from "../common/texts";

export function LoadingScreen() {
  const { t } = useTexts();
  return (
    <main className="vt-screen vt-dark" aria-busy="true">
      <Logo tone="dark" />
      <div className="vt-spinner" aria-hidden="true" />
      <p>{t("app.loading")}</p>
    </main>
  );
}
