import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeShell } from "./test/fakeShell";
import { fixture } from "./test/fixtures";

// Each test loads the start-up module afresh, as a page load does.

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers({ now: 0 });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

it("at load asks for the held device, subscribes the listener and schedules the first poll", async () => {
  const shell = new FakeShell().install();
  shell.script("get_connected_port", [{ resolve: fixture("dravikV3.devicePort.json") }]);
  shell.script("get_current_settings", [{ resolve: fixture("dravikV3.deviceSettings.json") }]);
  vi.spyOn(console, "debug").mockImplementation(() => {});

  await import("./startup");

  expect(shell.sequence).toEqual([
    "invoke get_connected_port",
    "invoke get_current_settings",
    "listen device-message-received",
  ]);
  expect(vi.getTimerCount()).toBe(1);

  const { useDeviceStore } = await import("./deviceStore");
  await vi.advanceTimersByTimeAsync(0);
  expect(useDeviceStore.getState().connectedDevice).toMatchObject({
    type: "dravikV3",
    comPort: "/dev/ttyUSB0",
    axisStatuses: [
      { reported: false, connected: false },
      { reported: false, connected: false },
      { reported: false, connected: false },
    ],
  });

  // A message pushed by the shell reaches the store through the subscribed listener.
  shell.emit("device-message-received", fixture("dravikV3.axisReading.json"));
  expect(useDeviceStore.getState().connectedDevice).toHaveProperty(["axisStatuses", 1, "reported"], true);

  // The first poll run is 1000 ms after load.
  useDeviceStore.setState({ connectedDevice: null });
  useDeviceStore.getState().requestPollingStart();
  await vi.advanceTimersByTimeAsync(999);
  expect(shell.callsOf("get_available_ports")).toEqual([]);
  await vi.advanceTimersByTimeAsync(1);
  expect(shell.callsOf("get_available_ports").map((call) => call.at)).toEqual([1000]);
});

it("loads without a shell: the store stays at the selection and nothing is left unhandled", async () => {
  vi.stubGlobal("window", {});
  const logged = vi.spyOn(console, "error").mockImplementation(() => {});

  await import("./startup");
  const { useDeviceStore } = await import("./deviceStore");
  await vi.advanceTimersByTimeAsync(10_000);

  expect(logged.mock.calls).toEqual([
    ["Cannot listen to event without the application shell:", "device-message-received"],
  ]);
  expect(useDeviceStore.getState()).toMatchObject({
    availablePorts: [],
    connectedDevice: null,
    connectingTo: null,
    _pollingRequested: false,
  });
});
