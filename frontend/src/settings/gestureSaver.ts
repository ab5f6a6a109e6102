// Saving a slider once per gesture: values move freely while the pointer or key is held; the release
// saves the latest one. At most one save is in flight; a value set meanwhile is saved after it, so an
// older value can never land last.

export class GestureSaver {
  private inFlight = false;
  private pending: number | null = null;
  private lastSaved: number | null;

  constructor(
    private readonly save: (value: number) => Promise<unknown>,
    stored: number | null = null,
  ) {
    this.lastSaved = stored;
  }

  /** The stored value changed elsewhere (a reply, another page): no save is needed for it. */
  stored(value: number): void {
    if (!this.inFlight) this.lastSaved = value;
  }

  /** The gesture ended on `value`. */
  commit(value: number): void {
    this.pending = value;
    if (!this.inFlight) void this.drain();
  }

  private async drain(): Promise<void> {
    while (this.pending !== null) {
      const value = this.pending;
      this.pending = null;
      if (value === this.lastSaved) continue;
      this.inFlight = true;
      try {
        await this.save(value);
        this.lastSaved = value;
      } catch {
        // The store shows the failure; the next gesture tries again.
      } finally {
        this.inFlight = false;
      }
    }
  }
}
