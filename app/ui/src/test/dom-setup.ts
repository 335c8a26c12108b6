// Set-up for the component tests that run in a DOM (files marked `@vitest-environment jsdom`).
// jsdom lacks the pointer-capture and scrolling calls that the select component makes.
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

if (typeof window !== "undefined" && typeof Element !== "undefined") {
  const proto = Element.prototype as unknown as Record<string, unknown>;
  proto.hasPointerCapture ??= () => false;
  proto.setPointerCapture ??= () => {};
  proto.releasePointerCapture ??= () => {};
  proto.scrollIntoView ??= () => {};
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  afterEach(() => cleanup());
  // findBy… and waitFor give up after this long: a ceiling for a loaded two-core machine (a
  // panel's chunk loads in a dynamic import), not a check of speed.
  configure({ asyncUtilTimeout: 30_000 });
}
