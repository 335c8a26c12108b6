// The test host's own controls, without a page: what later scenarios rely on when they make a
// simulated device speak, fall silent or refuse, and the host's refusals of lines it cannot take.
import type { DevicePort } from "@/bindings";
import type { Host, SimSpec } from "./support/host";
import { expect, test } from "./support/rig";

test.use({ pollPauseMs: 10 });

async function connected(host: Host, spec: SimSpec) {
  const device = await host.sim.start(spec);
  const [port] = await host.invoke<DevicePort[]>("get_available_ports");
  await host.invoke("connect_device", { port });
  return device;
}

test("a device emits a status, a reading and exact bytes on demand", async ({ host }) => {
  const kesto = await connected(host, { model: "kestoV4", baud: 9600 });
  await kesto.status({ ok: 0x0f, lowBattery: 0x01, connected: 0x0f });
  const status = await host.waitForEvent(
    (p) => p.message.type === "axisStatusUpdated" && p.message.axis_status.okByte === 15,
  );
  expect(status.text).toBe(
    '{"message":{"deviceType":"kestoV4","type":"axisStatusUpdated","axis_status":{"okByte":15,"lowBatteryByte":1,"connectedByte":15}}}',
  );
  // The receiver's default output: position, units and axis, comma-separated.
  await kesto.bytes({ hex: "31322E3530302C4D4D2C330D0A" });
  const reading = await host.waitForEvent((p) => p.message.type === "axisReading");
  expect(reading.payload).toEqual({ message: { deviceType: "kestoV4", type: "axisReading", axis: 2, position: 12.5 } });
});

test("an echoing device with LF line ends connects, and a stream of readings arrives whole", async ({ host }) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 38400, echo: true, replyEnd: "lf" });
  const [port] = await host.invoke<DevicePort[]>("get_available_ports");
  const settings = await host.invoke<{ settings: { serialEcho: string } }>("connect_device", { port });
  expect(settings.settings.serialEcho).toBe("enabled");
  expect(await device.stream(4, 20)).toEqual({ sent: 20 });
  await expect
    .poll(
      () =>
        host.events.filter((e) => (e.payload as { message: { type: string } }).message.type === "axisReading").length,
    )
    .toBe(20);
});

test("a device that stops confirming still takes the line", async ({ host }) => {
  const device = await connected(host, { model: "dravikV3", baud: 19200 });
  await device.confirm(false);
  await host.invoke("dravik_v3_set_serial_echo", { mode: "enabled" });
  await device.waitForLine("E 1");
  await new Promise((r) => setTimeout(r, 500));
  expect(host.events.filter((e) => e.text.includes("serialEchoModeSet"))).toEqual([]);

  await device.confirm(true);
  await host.invoke("dravik_v3_set_serial_echo", { mode: "disabled" });
  const confirmed = await host.waitForEvent((p) => p.message.type === "serialEchoModeSet");
  expect(confirmed.payload).toEqual({
    message: { deviceType: "dravikV3", type: "serialEchoModeSet", echo_mode: "disabled" },
  });
});

test("an unplugged device leaves the port list; the host refuses what it cannot do", async ({ host }) => {
  const kept = await host.sim.start({ model: "kestoV3", baud: 2400, transmitters: [{ slot: 0, kind: "encoder" }] });
  const pulled = await host.sim.start({ model: "kestoV4", name: "pulled" });
  await pulled.unplug();
  expect(await host.invoke("get_available_ports")).toEqual([
    { type: "kestoV3", comPort: kept.port, baudRate: "b2400", fwVersion: "2.10" },
  ]);

  await expect(host.sim.start({ model: "kestoV5" as SimSpec["model"] })).rejects.toThrow('"model" is kestoV4');
  await expect(host.sim.start({ model: "kestoV4", baud: 4800 })).rejects.toThrow("no such baud rate: 4800");
  await expect(host.sim.start({ model: "kestoV4", name: "pulled" })).rejects.toThrow("running already");
  await expect(kept.status({ connected: 1 })).rejects.toThrow("a Kesto V3 reports no axis status");
  await expect(host.control({ sim: "reading", name: "nobody", axis: 0, value: 1 })).rejects.toThrow(
    'no device named "nobody"',
  );
  expect(await host.call("no_such_command")).toEqual({ ok: false, error: "Command no_such_command not found" });
});
