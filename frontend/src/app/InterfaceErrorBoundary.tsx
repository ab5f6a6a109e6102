import { Component, type ErrorInfo, type ReactNode } from "react";

import { Logo } from "../common/Logo";
import { useTexts } from "../common/texts";

export interface InterfaceErrorBoundaryProps {
  children: ReactNode;
  report(origin: string, context: string, error: unknown, extra: string): void;
}

// A rendering failure anywhere below replaces the whole interface by a recovery screen; the failure
// and its component stack go to the diagnostics log.
export class InterfaceErrorBoundary extends Component<InterfaceErrorBoundaryProps, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    this.props.report(
      "frontend.react",
      "render_error_boundary",
      error,
      `component_stack=${info.componentStack ?? "unavailable"}`,
    );
  }

  override render() {
    return this.state.failed ? <RecoveryScreen /> : this.props.children;
  }
}

function RecoveryScreen() {
  const { t } = useTexts();
  return (
    <main className="vt-screen vt-dark" role="alert">
      <span className="light-only">
        <Logo tone="light" />
      </span>
      <span className="dark-only">
        <Logo tone="dark" />
      </span>
      <p className="vt-eyebrow">{t("appErrorBoundary.unexpectedInterfaceError")}</p>
      <h1>{t("appErrorBoundary.vantarelCouldNotContinueSafely")}</h1>
      <p>{t("appErrorBoundary.restartTheInterfaceDiagnosticLogIsSavedInTheVantarelWorkspace")}</p>
      <button type="button" onClick={() => window.location.reload()}>
        {t("appErrorBoundary.restartVantarel")}
      </button>
    </main>
  );
}
