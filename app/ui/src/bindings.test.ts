import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";
import { commandBindings, eventBindings, type DeviceMessageReceived, type DevicePort } from "./bindings";

type Bridge = {
  invoke: ReturnType<typeof vi.fn>;
  listen: ReturnType<typeof vi.fn>;
  handlers: Array<(payload: unknown) => void>;
  unlisten: ReturnType<typeof vi.fn>;
};

function installBridge(result: unknown = null): Bridge {
  const handlers: Array<(payload: unknown) => void> = [];
  const unlisten = vi.fn();
  const bridge: Bridge = {
    invoke: vi.fn().mockResolvedValue(result),
    listen: vi.fn((_event: string, handler: (payload: unknown) => void) => {
      handlers.push(handler);
      return unlisten;
    }),
    handlers,
    unlisten,
  };
  vi.stubGlobal("window", { __qorvIpc: bridge });
  return bridge;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

type AnyMethod = (...args: unknown[]) => Promise<unknown>;
const methods = commandBindings as unknown as Record<string, AnyMethod>;

const port = { type: "kestoV4", comPort: "COM3", baudRate: "b9600", fwVersion: "2.1" };

// Method, arguments it is called with, command name and argument object the shell must get.
// Written out here, not taken from the generated module, so a renamed key or command shows up.
const table: Array<[string, unknown[], string, Record<string, unknown>]> = [
  ["getAvailablePorts", [], "get_available_ports", {}],
  ["connectDevice", [port], "connect_device", { port }],
  ["disconnectDevice", [], "disconnect_device", {}],
  ["getCurrentSettings", [], "get_current_settings", {}],
  ["getConnectedPort", [], "get_connected_port", {}],
  ["dravikV3DeviceDefault", [], "dravik_v3_device_default", {}],
  ["dravikV3SetSerialEcho", ["disabled"], "dravik_v3_set_serial_echo", { mode: "disabled" }],
  ["dravikV3SetSerialOutputMode", ["positionTx"], "dravik_v3_set_serial_output_mode", { mode: "positionTx" }],
  ["dravikV3SetSerialDelimiterChar", ["space"], "dravik_v3_set_serial_delimiter_char", { mode: "space" }],
  ["dravikV3SetSerialRecordMarker", ["enabled"], "dravik_v3_set_serial_record_marker", { mode: "enabled" }],
  ["dravikV3SetSerialTerminatorChar", ["lfCr"], "dravik_v3_set_serial_terminator_char", { mode: "lfCr" }],
  ["dravikV3SetUnitsReported", [2, "inches"], "dravik_v3_set_units_reported", { axis: 2, units: "inches" }],
  ["dravikV3SetScaleDirection", [1, "reversed"], "dravik_v3_set_scale_direction", { axis: 1, direction: "reversed" }],
  ["dravikV3SetLongScaleMode", [0, "enabled"], "dravik_v3_set_long_scale_mode", { axis: 0, mode: "enabled" }],
  ["dravikV3SetLinearMultiplier", [1, 0.5], "dravik_v3_set_linear_multiplier", { axis: 1, multiplier: 0.5 }],
  ["dravikV3SetDisplayResolution", [2, "dp2"], "dravik_v3_set_display_resolution", { axis: 2, resolution: "dp2" }],
  [
    "dravikV3SetEncoderSensitivityMode",
    [0, "sense3"],
    "dravik_v3_set_encoder_sensitivity_mode",
    { axis: 0, mode: "sense3" },
  ],
  ["kestoV3SetOutputMode", ["positionUnitsTxSignal"], "kesto_v3_set_output_mode", { mode: "positionUnitsTxSignal" }],
  ["kestoV3SetDelimiterChar", [44], "kesto_v3_set_delimiter_char", { delimiter: 44 }],
  ["kestoV3SetEchoMode", ["disabled"], "kesto_v3_set_echo_mode", { mode: "disabled" }],
  ["kestoV3SetRecordMarkerMode", ["enabled"], "kesto_v3_set_record_marker_mode", { mode: "enabled" }],
  ["kestoV3SetTerminatorChar", ["asterisk"], "kesto_v3_set_terminator_char", { terminator: "asterisk" }],
  ["kestoV3SetRfChannelSelection", [15], "kesto_v3_set_rf_channel_selection", { channel: 15 }],
  [
    "kestoV3SetTransmitterUnitsReported",
    [7, "droDefined"],
    "kesto_v3_set_transmitter_units_reported",
    { axis: 7, units: "droDefined" },
  ],
  [
    "kestoV3SetTransmitterScaleDirection",
    [3, "default"],
    "kesto_v3_set_transmitter_scale_direction",
    { axis: 3, direction: "default" },
  ],
  [
    "kestoV3SetTransmitterLongScaleUsage",
    [5, "disabled"],
    "kesto_v3_set_transmitter_long_scale_usage",
    { axis: 5, mode: "disabled" },
  ],
  ["kestoV4DeviceDefault", [], "kesto_v4_device_default", {}],
  ["kestoV4SetSerialEcho", ["enabled"], "kesto_v4_set_serial_echo", { mode: "enabled" }],
  ["kestoV4SetSerialOutputMode", ["positionUnitsTx"], "kesto_v4_set_serial_output_mode", { mode: "positionUnitsTx" }],
  ["kestoV4SetKeyboardOutputMode", ["positionUnits"], "kesto_v4_set_keyboard_output_mode", { mode: "positionUnits" }],
  ["kestoV4SetSerialDelimiterChar", ["comma"], "kesto_v4_set_serial_delimiter_char", { mode: "comma" }],
  ["kestoV4SetSerialRecordMarker", ["disabled"], "kesto_v4_set_serial_record_marker", { mode: "disabled" }],
  ["kestoV4SetSerialTerminatorChar", ["crCr"], "kesto_v4_set_serial_terminator_char", { mode: "crCr" }],
  ["kestoV4SetUnitsReported", [6, "mm"], "kesto_v4_set_units_reported", { axis: 6, units: "mm" }],
  ["kestoV4SetScaleDirection", [4, "reversed"], "kesto_v4_set_scale_direction", { axis: 4, direction: "reversed" }],
  ["kestoV4SetLongScaleMode", [3, "disabled"], "kesto_v4_set_long_scale_mode", { axis: 3, mode: "disabled" }],
  ["kestoV4SetOutputPorts", [5, "keyboardOnly"], "kesto_v4_set_output_ports", { axis: 5, ports: "keyboardOnly" }],
  ["kestoV4SetLinearMultiplier", [2, 1.25], "kesto_v4_set_linear_multiplier", { axis: 2, multiplier: 1.25 }],
  ["kestoV4SetDisplayResolution", [7, "dp4"], "kesto_v4_set_display_resolution", { axis: 7, resolution: "dp4" }],
  [
    "kestoV4SetKeyboardDelimiter",
    [2, 1, "tab"],
    "kesto_v4_set_keyboard_delimiter",
    { axis: 2, delimiterIndex: 1, delimiter: "tab" },
  ],
];

describe("commandBindings", () => {
  it("has one method per command, in the program's order", () => {
    expect(Object.keys(commandBindings)).toEqual(table.map(([method]) => method));
  });

  it.each(table)("%s sends its command with the exact argument object", async (method, args, command, sent) => {
    const result = { answered: method };
    const bridge = installBridge(result);

    await expect(methods[method]!(...args)).resolves.toBe(result);

    expect(bridge.invoke).toHaveBeenCalledTimes(1);
    expect(bridge.invoke.mock.calls[0]).toEqual([command, sent]);
    // Exactly these keys, in this order: nothing added, nothing renamed.
    expect(JSON.stringify(bridge.invoke.mock.calls[0]![1])).toBe(JSON.stringify(sent));
  });

  it("sends the keyboard delimiter's arguments by key", async () => {
    const bridge = installBridge();
    await commandBindings.kestoV4SetKeyboardDelimiter(2, 1, "tab");
    expect(JSON.stringify(bridge.invoke.mock.calls[0])).toBe(
      '["kesto_v4_set_keyboard_delimiter",{"axis":2,"delimiterIndex":1,"delimiter":"tab"}]',
    );
  });

  it("passes a port object whole, extra keys included", async () => {
    const bridge = installBridge();
    const withExtra = { ...port, label: "from the list" } as DevicePort;
    await commandBindings.connectDevice(withExtra);
    expect(bridge.invoke.mock.calls[0]![1].port).toBe(withExtra);
  });

  it("passes a multiplier that is not a number as given; JSON makes it null", async () => {
    const bridge = installBridge();
    await commandBindings.kestoV4SetLinearMultiplier(0, Number.NaN);
    const sent = bridge.invoke.mock.calls[0]![1];
    expect(Number.isNaN(sent.multiplier)).toBe(true);
    expect(JSON.stringify(sent)).toBe('{"axis":0,"multiplier":null}');
  });

  it.each([
    ["kestoV4SetUnitsReported", [8, "mm"], "Invalid axis index"],
    ["dravikV3SetSerialEcho", ["enabled"], "Not connected to DravikV3 device"],
    ["connectDevice", [port], "Connection failed: No such file or directory"],
  ] as Array<[string, unknown[], string]>)(
    "%s fails with the command's error text unchanged",
    async (method, args, text) => {
      const bridge = installBridge();
      bridge.invoke.mockRejectedValue(text);

      const outcome = await methods[method]!(...args).then(
        () => "resolved",
        (error: unknown) => error,
      );
      expect(outcome).toBe(text);
    },
  );

  it("completes with null when the command answers null", async () => {
    installBridge(null);
    await expect(commandBindings.getConnectedPort()).resolves.toBeNull();
  });
});

describe("eventBindings.deviceMessageReceived", () => {
  const fixture = (name: string): DeviceMessageReceived =>
    JSON.parse(readFileSync(new URL(`../tests/fixtures/${name}`, import.meta.url), "utf8")) as DeviceMessageReceived;
  const status = fixture("kestoV4.axisStatusUpdated.json");
  const reading = fixture("dravikV3.axisReading.json");

  it("listen delivers every shell event as a record, in order, until unlistened", async () => {
    const bridge = installBridge();
    const seen: unknown[] = [];

    const unlisten = await eventBindings.deviceMessageReceived.listen((record) => seen.push(record));
    expect(bridge.listen).toHaveBeenCalledWith("device-message-received", expect.any(Function));

    bridge.handlers[0]!(status);
    bridge.handlers[0]!(reading);
    expect(seen).toEqual([
      { event: "device-message-received", payload: status },
      { event: "device-message-received", payload: reading },
    ]);

    unlisten();
    unlisten();
    expect(bridge.unlisten).toHaveBeenCalledTimes(1);
    bridge.handlers[0]!(status);
    expect(seen).toHaveLength(2);
  });

  it("once delivers the first event only and ends the shell subscription", async () => {
    const bridge = installBridge();
    const seen: unknown[] = [];

    await eventBindings.deviceMessageReceived.once((record) => seen.push(record.payload));
    bridge.handlers[0]!(reading);
    bridge.handlers[0]!(status);

    expect(seen).toEqual([reading]);
    expect(bridge.unlisten).toHaveBeenCalledTimes(1);
  });

  it("emit reaches the page's own listeners only", async () => {
    const bridge = installBridge();
    const listened: unknown[] = [];
    const onced: unknown[] = [];
    const unlisten = await eventBindings.deviceMessageReceived.listen((record) => listened.push(record));
    await eventBindings.deviceMessageReceived.once((record) => onced.push(record));

    await eventBindings.deviceMessageReceived.emit(status);
    await eventBindings.deviceMessageReceived.emit(reading);
    unlisten();
    await eventBindings.deviceMessageReceived.emit(status);

    expect(listened).toEqual([
      { event: "device-message-received", payload: status },
      { event: "device-message-received", payload: reading },
    ]);
    expect(onced).toEqual([{ event: "device-message-received", payload: status }]);
    expect(bridge.invoke).not.toHaveBeenCalled();
  });
});
