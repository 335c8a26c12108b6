import { renderToStaticMarkup } from "react-dom/server";
import { MainView } from "@/views/MainView";

// Build time only (scripts/prerender.ts): the first screen in the store's start-up state, the
// selection card with no device listed yet.
export function renderStartScreen(): string {
  return renderToStaticMarkup(<MainView />);
}
