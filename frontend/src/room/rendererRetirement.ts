// three.js puts a dispose listener of a renderer's own on every material, geometry, texture and render
// target that renderer draws with, and takes it off only when that object is disposed. The room's parts
// that live as long as the page (the door parts, the shadow depth materials of the boxes, shared label
// textures) are never disposed, so every renderer the page had retired (a change of anti-aliasing or of
// shadows makes a new canvas and context) stayed reachable from them, with its canvas, its WebGL context
// and all the engine kept for it: in WebKit on a software renderer that is the whole context's memory,
// about 100 MB. The room's renderer notes the listeners it adds and takes them off when it is retired.

import * as THREE from "three";

type Listener = (event: { type: string }) => void;
interface Registration {
  target: WeakRef<THREE.EventDispatcher>;
  listener: Listener;
}
interface Dispatcher {
  addEventListener(type: string, listener: Listener): void;
  removeEventListener(type: string, listener: Listener): void;
  hasEventListener(type: string, listener: Listener): boolean;
}

// The methods through which a renderer starts using an object (a render reaches the others).
const USING_METHODS = ["render", "compile", "compileAsync", "initTexture", "initRenderTarget", "setRenderTarget"];

// The registrations of the renderer whose method runs now, if any.
let noting: { list: Registration[] } | null = null;
let installed = false;

function noteListenersAdded(): void {
  if (installed) return;
  installed = true;
  const prototype = THREE.EventDispatcher.prototype as unknown as Dispatcher;
  const add = prototype.addEventListener;
  prototype.addEventListener = function (this: Dispatcher, type: string, listener: Listener) {
    add.call(this, type, listener);
    if (noting && type === "dispose")
      noting.list.push({ target: new WeakRef(this as THREE.EventDispatcher), listener });
  };
}

const stillListening = ({ target, listener }: Registration) =>
  (target.deref() as Dispatcher | undefined)?.hasEventListener("dispose", listener) === true;

/**
 * Has `renderer` note the dispose listeners it adds while it draws, and take them off again when it is
 * disposed or its context is given up, so that nothing the page keeps holds on to it afterwards.
 */
export function releaseSharedPartsOnRetirement(renderer: THREE.WebGLRenderer): void {
  noteListenersAdded();
  const registrations: { list: Registration[] } = { list: [] };
  // Labels and posters come and go all walk long: the ones three.js has already let go are dropped each
  // time the list doubles, so it stays about the size of what the renderer still uses.
  let pruneAt = 256;
  const methods = renderer as unknown as Record<string, (...args: unknown[]) => unknown>;
  for (const name of USING_METHODS) {
    const original = methods[name];
    if (typeof original !== "function") continue;
    methods[name] = function (this: unknown, ...args: unknown[]) {
      const outer = noting;
      noting = registrations;
      try {
        return original.apply(renderer, args);
      } finally {
        noting = outer;
        if (registrations.list.length >= pruneAt) {
          registrations.list = registrations.list.filter(stillListening);
          pruneAt = Math.max(256, registrations.list.length * 2);
        }
      }
    };
  }
  const retire = () => {
    for (const { target, listener } of registrations.list) {
      (target.deref() as Dispatcher | undefined)?.removeEventListener("dispose", listener);
    }
    registrations.list = [];
  };
  for (const name of ["dispose", "forceContextLoss"]) {
    const original = methods[name];
    if (typeof original !== "function") continue;
    methods[name] = function (this: unknown, ...args: unknown[]) {
      retire();
      return original.apply(renderer, args);
    };
  }
}
