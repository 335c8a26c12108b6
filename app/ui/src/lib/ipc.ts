// The page's only way to the shell: the bridge object that the shell injects before any script
// runs. Nothing else in the page touches the bridge directly.

export type IpcArgs = Record<string, unknown>;
export type Unlisten = () => void;

export interface QorvIpc {
  // Resolves with the command's JSON result (null for nothing); rejects with the error text itself.
  invoke(cmd: string, args?: IpcArgs): Promise<unknown>;
  // Calls the handler with each payload of the event, in order; returns the unsubscribe call.
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
}

declare global {
  interface Window {
    __qorvIpc?: QorvIpc;
  }
}

// Rejection text when the page runs outside the program's window (no bridge injected).
export const IPC_UNAVAILABLE = "The application shell is not available";

// Looked up on every call, so a bridge installed after this module loaded is still found.
function bridge(): QorvIpc | undefined {
  return typeof window === "undefined" ? undefined : window.__qorvIpc;
}

// Calls a command by name. The result and the rejection value pass through unchanged: a command's
// error text reaches the caller exactly as the shell delivered it.
export function invoke<T = unknown>(cmd: string, args: IpcArgs = {}): Promise<T> {
  const ipc = bridge();
  if (!ipc) {
    return Promise.reject(IPC_UNAVAILABLE);
  }
  try {
    return Promise.resolve(ipc.invoke(cmd, args)) as Promise<T>;
  } catch (error) {
    // Keep the promise contract even if the bridge throws instead of rejecting.
    return Promise.reject(error);
  }
}

// Subscribes to a named event. The returned call ends the subscription; calling it again does
// nothing, so a component's clean-up may run twice safely.
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  const ipc = bridge();
  if (!ipc) {
    console.error("Cannot listen to event without the application shell:", event);
    return () => {};
  }
  const unlisten = ipc.listen(event, handler as (payload: unknown) => void);
  let subscribed = true;
  return () => {
    if (subscribed) {
      subscribed = false;
      unlisten();
    }
  };
}
