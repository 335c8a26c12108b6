import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import App from "./App";
import "./store/startup";

// Modules with start-up work (the device store, the device-message listener) belong among the
// imports above, so that their start-up runs as the script is evaluated, before the first drawing.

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
