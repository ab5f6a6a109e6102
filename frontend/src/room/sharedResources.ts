// Reference-counted sharing of GPU resources (textures, label canvases): the first user builds one, the
// last release disposes of it.

export interface Disposable {
  dispose(): void;
}

export class SharedResourceCache<T extends Disposable> {
  private readonly entries = new Map<string, { value: T; users: number }>();

  acquire(key: string, build: () => T): T {
    const entry = this.entries.get(key);
    if (entry) {
      entry.users += 1;
      return entry.value;
    }
    const value = build();
    this.entries.set(key, { value, users: 1 });
    return value;
  }

  release(key: string): void {
    const entry = this.entries.get(key);
    if (!entry) return;
    entry.users -= 1;
    if (entry.users <= 0) {
      this.entries.delete(key);
      entry.value.dispose();
    }
  }

  get size(): number {
    return this.entries.size;
  }
}
