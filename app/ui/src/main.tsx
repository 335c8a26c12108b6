import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import App from "./App";
import "./store/startup";

// Modules with start-up work (the device store, the device-message listener) belong among the
// imports above, so that their start-up runs as the script is evaluated, before the first render.
// The window has drawn the selection card before this script starts (scripts/prerender.ts); the
// first render replaces that markup with the same card.

// For the window's tests and bench: when the script ran, against the page's first paint.
performance.mark("page-script-start");

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
} else {
  console.error("Page start failed: no element with id", "root");
}
