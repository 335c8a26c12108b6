// Helpers of the component tests: rendering inside the page's tooltip provider, promises that the
// test answers by hand, and the store tests' stand-in shell installed beside the DOM.
import { render, type RenderResult } from "@testing-library/react";
import type { ReactElement } from "react";
import { TooltipProvider } from "@/components/ui/tooltip";
import { FakeShell } from "@/store/test/fakeShell";

export function renderPage(ui: ReactElement): RenderResult {
  return render(<TooltipProvider>{ui}</TooltipProvider>);
}

// A promise answered by the test: `resolve` and `reject` settle it later.
export interface Held<T = unknown> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

export function held<T = unknown>(): Held<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// The DOM's window stays; only the shell's bridge is put in place.
export function installShell(): FakeShell {
  const shell = new FakeShell();
  window.__qorvIpc = shell.bridge;
  return shell;
}
