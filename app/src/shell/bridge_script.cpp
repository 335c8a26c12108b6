// The script the shell injects at document start into the program's own top-level documents.
// It defines window.__qorvIpc for the page and window.__qorvIpcInternal for the shell's answers.

#include <string>
#include <string_view>

#include "json/writer.hpp"
#include "shell/bridge_protocol.hpp"

namespace app_lib::shell {

namespace {

// Ends mid-statement at `const token = ` so that the quoted token completes it. If the window
// already has its own `__qorvIpc`, the script returns early, because the properties it defines
// cannot be redefined. Without a `qorv` message handler it defines nothing at all.
constexpr std::string_view kBefore = R"js((() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__qorvIpc")) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.qorv;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const token = )js";

// Each document draws a fresh 128-bit session as 32 hex digits, and `reply` drops answers meant
// for any other session. `reply` deletes the pending id before parsing, so each call settles once
// and a repeated answer is ignored. `event` walks a copy of the list, so a listener that
// unsubscribes during dispatch does not make the next one be skipped. The same callback registered
// twice gets two separate entries, each with its own unsubscribe function.
constexpr std::string_view kAfter = R"js(;
  const words = new Uint32Array(4);
  crypto.getRandomValues(words);
  const session = Array.from(words, (w) => w.toString(16).padStart(8, "0")).join("");
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    let text;
    try {
      // The arguments go last: the shell can still answer this call when they prove unreadable.
      text = JSON.stringify({ token, session, id, cmd: String(cmd), kind: "invoke",
                              args: args === undefined ? {} : args });
    } catch (e) {
      reject("invalid args for command " + String(cmd) + ": " + String(e));
      return;
    }
    pending.set(id, { resolve, reject });
    try {
      post(text);
    } catch (e) {
      pending.delete(id);
      reject(String(e));
    }
  });

  const listen = (event, callback) => {
    const name = String(event);
    const entry = { callback };
    if (!listeners.has(name)) listeners.set(name, []);
    listeners.get(name).push(entry);
    return () => {
      const list = listeners.get(name);
      const at = list ? list.indexOf(entry) : -1;
      if (at >= 0) list.splice(at, 1);
    };
  };

  const reply = (forSession, id, envelopeText) => {
    if (forSession !== session) return;
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    let envelope;
    try {
      envelope = JSON.parse(envelopeText);
    } catch (e) {
      call.reject("malformed answer to the call");
      return;
    }
    if (envelope && envelope.ok === true) {
      call.resolve(envelope.value === undefined ? null : envelope.value);
    } else {
      call.reject(envelope && typeof envelope.error === "string" ? envelope.error : "malformed answer to the call");
    }
  };

  const event = (name, payloadText) => {
    const list = listeners.get(name);
    if (!list || list.length === 0) return;
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (e) {
      console.error("malformed event payload", name);
      return;
    }
    for (const entry of list.slice()) {
      try {
        entry.callback(payload);
      } catch (e) {
        console.error("event listener failed", name, e);
      }
    }
  };

  const define = (key, value) => Object.defineProperty(window, key, {
    value: Object.freeze(value), writable: false, configurable: false, enumerable: false,
  });
  define("__qorvIpc", { invoke, listen });
  define("__qorvIpcInternal", { reply, event });
})();
)js";

}  // namespace

// Splices the token between the two halves. Its quoted form fills the open `const token = `
// statement, and the leading semicolon of `kAfter` closes it.
std::string bridge_script(std::string_view token) {
    std::string script(kBefore);
    script += qorv_hardware::json::quote(token);
    script += kAfter;
    return script;
}

}  // namespace app_lib::shell
