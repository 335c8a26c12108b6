// A small page for the shell's own tests: records what reaches it so a test can read it back.
const record = { moduleRan: true, events: [], origin: window.location.origin };
window.fixture = record;
const ipc = window.__qorvIpc;
record.hasIpc = typeof ipc === "object" && ipc !== null;
if (record.hasIpc) {
  ipc.listen("tick", (payload) => record.events.push(["first", payload]));
  ipc.listen("tick", (payload) => record.events.push(["second", payload]));
  const dropped = ipc.listen("tick", (payload) => record.events.push(["unsubscribed", payload]));
  dropped();
}
document.getElementById("state").textContent = record.hasIpc ? "bridge ready" : "no bridge";
