// Holds a shared resource for as long as a component shows it: acquired in an effect and released by its
// cleanup, so that every acquisition has exactly one release, in strict mode too. `acquire` and `release`
// must be stable (module functions).

import { useEffect, useState } from "react";

export function useShared<T>(
  key: string | null,
  acquire: (key: string) => T,
  release: (key: string) => void,
): T | null {
  const [held, setHeld] = useState<{ key: string; value: T } | null>(null);
  useEffect(() => {
    if (key === null) {
      setHeld(null);
      return;
    }
    const value = acquire(key);
    setHeld({ key, value });
    return () => release(key);
  }, [key, acquire, release]);
  return held && held.key === key ? held.value : null;
}
