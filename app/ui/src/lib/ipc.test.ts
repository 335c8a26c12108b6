import { afterEach, describe, expect, it, vi } from "vitest";
import { IPC_UNAVAILABLE, invoke, listen, type QorvIpc } from "./ipc";

function installBridge(ipc: Partial<QorvIpc>): void {
  vi.stubGlobal("window", { __qorvIpc: ipc });
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("invoke", () => {
  it.each([
    ["get_connected_port", undefined, {}, null],
    ["get_available_ports", {}, {}, []],
    [
      "kesto_v4_set_keyboard_delimiter",
      { axis: 2, delimiterIndex: 1, delimiter: "tab" },
      { axis: 2, delimiterIndex: 1, delimiter: "tab" },
      null,
    ],
    [
      "connect_device",
      { port: { type: "kestoV3", extra: 1 } },
      { port: { type: "kestoV3", extra: 1 } },
      { type: "kestoV3", settings: {} },
    ],
  ])("sends %s with its argument object and resolves with the result", async (cmd, args, sent, result) => {
    const bridgeInvoke = vi.fn().mockResolvedValue(result);
    installBridge({ invoke: bridgeInvoke });

    await expect(invoke(cmd, args)).resolves.toEqual(result);
    expect(bridgeInvoke).toHaveBeenCalledTimes(1);
    expect(bridgeInvoke).toHaveBeenCalledWith(cmd, sent);
  });

  it("rejects with the shell's error text itself, not an Error", async () => {
    installBridge({ invoke: vi.fn().mockRejectedValue("Invalid axis index") });

    const outcome = await invoke("kesto_v4_set_units_reported", { axis: 8, units: "mm" }).then(
      () => "resolved",
      (error: unknown) => error,
    );
    expect(outcome).toBe("Invalid axis index");
  });

  it("turns a bridge that throws into a rejection with the thrown value", async () => {
    installBridge({
      invoke: () => {
        throw "bridge broke";
      },
    });

    await expect(invoke("disconnect_device")).rejects.toBe("bridge broke");
  });

  it("rejects with a text when no bridge is installed", async () => {
    vi.stubGlobal("window", {});
    await expect(invoke("get_available_ports")).rejects.toBe(IPC_UNAVAILABLE);
  });

  it("finds a bridge installed after an earlier call failed", async () => {
    vi.stubGlobal("window", {});
    await expect(invoke("get_current_settings")).rejects.toBe(IPC_UNAVAILABLE);

    installBridge({ invoke: vi.fn().mockResolvedValue(null) });
    await expect(invoke("get_current_settings")).resolves.toBeNull();
  });
});

describe("listen", () => {
  it("delivers every payload in order and unsubscribes exactly once", () => {
    const handlers: Array<(payload: unknown) => void> = [];
    const bridgeUnlisten = vi.fn();
    const bridgeListen = vi.fn((_event: string, handler: (payload: unknown) => void) => {
      handlers.push(handler);
      return bridgeUnlisten;
    });
    installBridge({ listen: bridgeListen });

    const seen: unknown[] = [];
    const unlisten = listen("device-message-received", (payload) => seen.push(payload));
    expect(bridgeListen).toHaveBeenCalledWith("device-message-received", expect.any(Function));

    handlers[0]?.({ message: { deviceType: "kestoV4", type: "axisReading" } });
    handlers[0]?.({ message: { deviceType: "kestoV4", type: "statusReport" } });
    expect(seen).toEqual([
      { message: { deviceType: "kestoV4", type: "axisReading" } },
      { message: { deviceType: "kestoV4", type: "statusReport" } },
    ]);

    unlisten();
    unlisten();
    expect(bridgeUnlisten).toHaveBeenCalledTimes(1);
  });

  it("logs and returns a harmless unsubscribe when no bridge is installed", () => {
    vi.stubGlobal("window", {});
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});

    const unlisten = listen("device-message-received", () => {});

    expect(logged).toHaveBeenCalledWith(expect.any(String), "device-message-received");
    expect(() => unlisten()).not.toThrow();
  });
});
